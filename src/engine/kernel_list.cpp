// The one list of the program's kernels by operation type.
#include "engine/kernels.h"
#include "engine/run_state.h"

namespace korvi::engine {

void RegisterProgramKernels() {
    static bool done = false;
    if (done) return;
    done = true;
    // Each kernel's own file adds its line here.
}

}  // namespace korvi::engine
