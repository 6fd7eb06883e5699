// Kernels are free functions of one signature, found by operation type in one table.
#pragma once
#include "wavefile/block_stream.h"

namespace korvi::engine {

struct KernelArgs {
    wavefile::WaveFile& source;
    wavefile::WaveFile* destination;  // none for previews and read-only kernels
    wavefile::IoInfo* io;             // the destination's buffer state
    void* opData;                     // the operation's settings model, when it has one
};
// Non-zero: completed (or ended by the reader); 0: a write failed.
using KernelFn = int (*)(KernelArgs& args);

void RegisterKernel(int type, KernelFn kernel);
KernelFn FindKernel(int type);

// Shorthands for the kernel loop.
[[nodiscard]] inline int ReadNext(KernelArgs& a, int history, int32_t*& first, int32_t*& end) {
    return wavefile::ReadBlock(a.source, history, 0, first, end);
}
[[nodiscard]] inline int Emit(KernelArgs& a, int32_t value) {
    return wavefile::WriteSample(a.destination, a.io, value);
}

}  // namespace korvi::engine
