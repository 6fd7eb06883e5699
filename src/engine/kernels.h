// Kernels are free functions of one signature; the operation table names the
// kernel of each operation type.
#pragma once
#include "wavefile/block_stream.h"

namespace korvi::engine {

class SettingsModel;

struct KernelArgs {
    wavefile::WaveFile& source;
    wavefile::WaveFile* destination;  // none for previews and read-only kernels
    wavefile::IoInfo* io;             // the destination's buffer state
    SettingsModel* model;             // the run's settings, handed on typed by the table
};
// Non-zero: completed (or ended by the reader); 0: a write failed.
using KernelFn = int (*)(KernelArgs& args);

// Registers a bare operation of this type that writes a destination: for the
// test and benchmark kernels that have no entry in the program's table.
void RegisterKernel(int type, KernelFn kernel);

// Shorthands for the kernel loop.
[[nodiscard]] inline int ReadNext(KernelArgs& a, int history, int32_t*& first, int32_t*& end) {
    return wavefile::ReadBlock(a.source, history, 0, first, end);
}
[[nodiscard]] inline int Emit(KernelArgs& a, int32_t value) {
    return wavefile::WriteSample(a.destination, a.io, value);
}

}  // namespace korvi::engine
