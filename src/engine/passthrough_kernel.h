// A kernel that writes back exactly what it reads; for tests and benchmarks,
// registered by them under its own type (the program never issues it).
#pragma once
#include "engine/kernels.h"

namespace korvi::engine {
constexpr int kOpPassthrough = 1000;
int PassthroughKernel(KernelArgs& args);
}  // namespace korvi::engine
