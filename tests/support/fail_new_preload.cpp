// Loaded into korvi-batch by a test: every allocation through operator new of
// at least KORVI_FAIL_NEW_ABOVE bytes throws std::bad_alloc, as when memory
// runs out for anything but small objects.
#include <cstdlib>
#include <new>

namespace {
std::size_t Limit() {
    static const std::size_t limit = [] {
        const char* v = std::getenv("KORVI_FAIL_NEW_ABOVE");
        return v ? static_cast<std::size_t>(std::atoll(v)) : std::size_t{0};
    }();
    return limit;
}
}  // namespace

void* operator new(std::size_t size) {
    const std::size_t limit = Limit();
    if (limit > 0 && size >= limit) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
