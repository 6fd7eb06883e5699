// The one list of the program's kernels by operation type.
#include "operations/kernel_list.h"

#include "engine/kernels.h"
#include "engine/run_state.h"
#include "restoration/conversion.h"
#include "effects/paragraphic_eq.h"
#include "effects/dynamics.h"
#include "effects/graphic_eq.h"
#include "restoration/classic_filters.h"
#include "restoration/mark_silence.h"
#include "restoration/harmonic_reject.h"
#include "effects/change_speed.h"
#include "effects/reverb.h"
#include "effects/valve_amp.h"

namespace korvi::operations {

using namespace korvi::engine;

// Binds each operation type to the kernel the engine runs for it. The static flag makes every
// later call return at once, so calling it again registers nothing twice.
void RegisterProgramKernels() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each kernel's own file adds its line here.
    RegisterKernel(kOpConvert, restoration::ConversionKernel);
    RegisterKernel(kOpParagraphicEq, effects::ParagraphicEqKernel);
    RegisterKernel(kOpDynamics, effects::DynamicsKernel);
    RegisterKernel(kOpGraphicEq, effects::GraphicEqKernel);
    // Low-pass and high-pass share one kernel, so the filter kind is not decided by this
    // registration.
    RegisterKernel(kOpLowPass, restoration::LowHighPassKernel);
    RegisterKernel(kOpHighPass, restoration::LowHighPassKernel);
    RegisterKernel(kOpBandPass, restoration::BandPassKernel);
    RegisterKernel(kOpNotch, restoration::NotchKernel);
    RegisterKernel(kOpAveraging, restoration::AveragingKernel);
    RegisterKernel(kOpMedian, restoration::MedianKernel);
    RegisterKernel(kOpMMSqerr, restoration::MMSqerrKernel);
    RegisterKernel(kOpMarkSilence, restoration::MarkSilenceKernel);
    RegisterKernel(kOpHarmonicReject, restoration::HarmonicRejectKernel);
    // Change speed is the operation whose table entry also sets changesLength.
    RegisterKernel(kOpChangeSpeed, effects::ChangeSpeedKernel);
    RegisterKernel(kOpReverb, effects::ReverbKernel);
    RegisterKernel(kOpValve, effects::ValveKernel);
}

}  // namespace korvi::operations
