// Kernels that compute a whole block before writing it: the arithmetic loop
// stays free of the writer's calls, and the writer takes the results in order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/kernels.h"
#include "engine/run_state.h"

namespace korvi::effects {

// Writes a block's results; Bypass is read for every sample, as the dialog may
// switch it while the writer waits for the preview output. 0 = stop.
inline int EmitBlock(engine::KernelArgs& a, const int32_t* input, const int32_t* result, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!engine::Emit(a, engine::gRun.bypass ? input[i] : result[i])) return 0;
    return 1;
}

}  // namespace korvi::effects
