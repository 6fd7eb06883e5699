#include "engine/fp_check.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <string>

#include "engine/run_state.h"
#include "platform/prompter.h"

namespace korvi::engine {
namespace {

int gErrors = 0;

constexpr int kTrapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

double Report(const char* name) {
    // One message per run: a per-sample failure must not bury the user in boxes.
    // Outside a run there is nobody to tell (and a window must never end up
    // writing to a console): the error is only counted.
    if (gErrors++ == 0 && gRun.services) {
        std::string text = std::string("Floating point error occured. Please retry the operation ") + name;
        gRun.services->prompter.Message(text, "Korvi32", platform::Icon::Warning);
    }
    return 1.0;
}

template <typename F>
double Guarded(const char* name, F f) {
    std::feclearexcept(kTrapped);
    errno = 0;
    double r = f();
    // Underflow is not an error: decaying filters underflow routinely.
    if (std::fetestexcept(kTrapped) || errno == EDOM || (errno == ERANGE && std::isinf(r))) return Report(name);
    return r;
}

}  // namespace

double CheckedPow(double x, double y) { return Guarded("pow", [=] { return std::pow(x, y); }); }
double CheckedExp(double x) { return Guarded("exp", [=] { return std::exp(x); }); }
double CheckedLog(double x) { return Guarded("log", [=] { return std::log(x); }); }
double CheckedLog10(double x) { return Guarded("log10", [=] { return std::log10(x); }); }
double CheckedSqrt(double x) { return Guarded("sqrt", [=] { return std::sqrt(x); }); }
void ResetMathErrors() { gErrors = 0; }
int MathErrorCount() { return gErrors; }

}  // namespace korvi::engine
