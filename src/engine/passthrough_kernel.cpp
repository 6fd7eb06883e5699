#include "engine/passthrough_kernel.h"

namespace korvi::engine {

int PassthroughKernel(KernelArgs& a) {
    int32_t* first;
    int32_t* end;
    while (ReadNext(a, 0, first, end) == 0)
        for (int32_t* p = first; p < end; ++p)
            if (!Emit(a, *p)) return 0;
    return 1;
}

}  // namespace korvi::engine
