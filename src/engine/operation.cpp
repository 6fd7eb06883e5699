#include "engine/operation.h"

namespace korvi::engine {
namespace {
std::map<int, Operation>& Registry() {
    static std::map<int, Operation> registry;
    return registry;
}
}  // namespace

void RegisterOperation(const Operation& operation) { Registry()[operation.type] = operation; }

void RegisterKernel(int type, KernelFn kernel) {
    Operation operation;
    operation.type = type;
    operation.kernel = kernel;
    RegisterOperation(operation);
}

const Operation* FindOperation(int type) {
    auto it = Registry().find(type);
    return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace korvi::engine
