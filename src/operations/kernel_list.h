// The program's kernels, registered with the engine by operation type.
#pragma once

namespace korvi::operations {

// Fills the engine's table with the program's kernels (idempotent).
void RegisterProgramKernels();

}  // namespace korvi::operations
