// The one list of the program's kernels by operation type.
#include "engine/kernels.h"
#include "engine/run_state.h"
#include "effects/change_speed.h"

namespace korvi::engine {

void RegisterProgramKernels() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each kernel's own file adds its line here.
    RegisterKernel(kOpChangeSpeed, effects::ChangeSpeedKernel);
}

}  // namespace korvi::engine
