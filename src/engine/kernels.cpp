/*
 * Maps operation types to kernels; registering a type again replaces its kernel, and an
 * unregistered type finds nullptr.
 */
#include "engine/kernels.h"

#include <map>

namespace korvi::engine {
namespace {
std::map<int, KernelFn>& Table() {
    static std::map<int, KernelFn> table;
    return table;
}
}  // namespace

void RegisterKernel(int type, KernelFn kernel) { Table()[type] = kernel; }

KernelFn FindKernel(int type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second;
}

}  // namespace korvi::engine
