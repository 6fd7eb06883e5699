/*
 * Copies every source block unchanged to the destination; 0 when a write fails, else 1.
 */
#include "engine/passthrough_kernel.h"

namespace korvi::engine {

int PassthroughKernel(KernelArgs& a) {
    int32_t* first;
    int32_t* end;
    while (ReadNext(a, 0, first, end) == 0)
        if (!wavefile::WriteBlock(a.destination, a.io, first, static_cast<size_t>(end - first))) return 0;
    return 1;
}

}  // namespace korvi::engine
