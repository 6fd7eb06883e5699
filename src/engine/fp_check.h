// Checked maths for kernels: a domain, pole or overflow error shows a message
// once per run, and the failing call yields 1.0 so processing goes on.
#pragma once

namespace korvi::engine {

double CheckedPow(double x, double y);
double CheckedExp(double x);
double CheckedLog(double x);
double CheckedLog10(double x);
double CheckedSqrt(double x);
// Resets the once-per-run message.
void ResetMathErrors();
int MathErrorCount();

}  // namespace korvi::engine
