/*
 * Computes the error function, its complement and its inverse, and probes the limits of double
 * arithmetic. Both erf and erfc go through erf_core, which picks one of three rational
 * approximations by the size of x and derives the wanted function from it. The inverse starts from
 * a closed estimate and refines it with two steps that call erf.
 */
#include "engine/setup/numeric_functions.h"

#include <array>
#include <cmath>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_files.h"

namespace vlt::engine {
namespace {

// W. J. Cody, "Rational Chebyshev approximations for the error function",
// Math. Comp. 23 (1969), as in his routine CALERF.
constexpr std::array<double, 5> kA = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                                      3.20937758913846947e03, 1.85777706184603153e-1};
constexpr std::array<double, 4> kB = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                                      2.84423683343917062e03};
constexpr std::array<double, 9> kC = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                                      2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                                      2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr std::array<double, 8> kD = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                                      1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                                      3.43936767414372164e03, 1.23033935480374942e03};
constexpr std::array<double, 6> kP = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                                      1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr std::array<double, 5> kQ = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                                      6.05183413124413191e-2, 2.33520497626869185e-3};

constexpr double kOneOverSqrtPi = 5.6418958354775628695e-1;
constexpr double kThreshold = 0.46875;
constexpr double kSmall = 1.11e-16;  // below this, x squared is dropped
constexpr double kBig = 26.543;      // beyond this, erfc underflows

// erf for |x| <= kThreshold.
double erfNearZero(double x) {
  const double y = std::fabs(x);
  const double ysq = y > kSmall ? y * y : 0.0;
  // kA[4] is the leading coefficient of the numerator, while that of the denominator is 1, so den
  // starts as plain ysq. When ysq is 0 the result is x * kA[3] / kB[3], about 1.12838 x, the slope
  // of erf at zero.
  double num = kA[4] * ysq;
  double den = ysq;
  for (int i = 0; i < 3; ++i) {
    num = (num + kA[i]) * ysq;
    den = (den + kB[i]) * ysq;
  }
  return x * (num + kA[3]) / (den + kB[3]);
}

// exp(-y^2) formed as exp(-s^2) exp(-(y - s)(y + s)) with s = y cut to
// sixteenths, which keeps the product accurate.
double gaussian(double y) {
  // For y = 2.7, y * 16 is 43.2, cut to 43, so s = 2.6875 and del = 0.0125 * 5.3875, about 0.0673.
  // With so few bits in s its square is exact, and the rounding error is confined to the small
  // del.
  const double s = std::trunc(y * 16.0) / 16.0;
  const double del = (y - s) * (y + s);
  return std::exp(-s * s) * std::exp(-del);
}

double erfcMiddle(double y) {
  // Numerator and denominator are built together from the highest power down; kC[8] leads the one
  // and 1 the other.
  double num = kC[8] * y;
  double den = y;
  for (int i = 0; i < 7; ++i) {
    num = (num + kC[i]) * y;
    den = (den + kD[i]) * y;
  }
  return (num + kC[7]) / (den + kD[7]) * gaussian(y);
}

double erfcTail(double y) {
  if (y >= kBig) return 0.0;
  // The approximation runs in 1 / y^2, which gets small as y grows; r is then a shrinking
  // correction to the limit 1 / sqrt(pi).
  const double z = 1.0 / (y * y);
  double num = kP[5] * z;
  double den = z;
  for (int i = 0; i < 4; ++i) {
    num = (num + kP[i]) * z;
    den = (den + kQ[i]) * z;
  }
  const double r = z * (num + kP[4]) / (den + kQ[4]);
  return (kOneOverSqrtPi - r) / y * gaussian(y);
}

// Scales value by factor while the scaled value passes the test; the last
// value that passed.
double lastBefore(double value, double factor, auto keeps_going) {
  for (;;) {
    const double next = value * factor;
    if (!keeps_going(next)) return value;
    value = next;
  }
}

double estimateInverse(double x) {
  constexpr std::array<double, 4> a = {0.886226899, -1.645349621, 0.914624893, -0.140543331};
  constexpr std::array<double, 4> b = {-2.118377725, 1.442710462, -0.329097515, 0.012229801};
  constexpr std::array<double, 4> c = {-1.970840454, -1.624906493, 3.429567803, 1.641345311};
  constexpr std::array<double, 2> d = {3.5438892, 1.6370678};
  if (std::fabs(x) <= 0.7) {
    const double z = x * x;
    return x * (((a[3] * z + a[2]) * z + a[1]) * z + a[0]) /
           ((((b[3] * z + b[2]) * z + b[1]) * z + b[0]) * z + 1.0);
  }
  const double z = std::sqrt(-std::log((1.0 - std::fabs(x)) / 2.0));
  const double y = (((c[3] * z + c[2]) * z + c[1]) * z + c[0]) / ((d[1] * z + d[0]) * z + 1.0);
  return x < 0.0 ? -y : y;
}

}  // namespace

// Mode 1 probes the smallest magnitude, kept in the normal range by its bound, mode 2 the smallest
// addend that still changes 1, and mode 3 the largest value that adding 1 still changes. The steps
// are factors of 1.1, so each result is only that close to the true limit. Other modes give 1.0.
double precise(int mode) {
  constexpr double kShrink = 1.0 / 1.1;
  switch (mode) {
    case 1:
      return lastBefore(1.0, kShrink, [](double next) { return next >= 2.4e-308; });
    case 2:
      return lastBefore(1.0, kShrink, [](double next) { return 1.0 + next != 1.0; });
    case 3:
      return lastBefore(1.0, 1.1, [](double next) { return next + 1.0 != next; });
    default:
      return 1.0;
  }
}

// kind 0 asks for erf, other values for erfc. Near zero erf is computed directly and erfc taken
// from it; farther out tail is erfc of |x| and erf is taken from that, so a tiny erfc is not lost
// in a subtraction from 1.
void erf_core(double x, double& result, int kind) {
  const double y = std::fabs(x);
  if (y <= kThreshold) {
    const double value = erfNearZero(x);
    result = kind == 0 ? value : 1.0 - value;
    return;
  }
  const double tail = y <= 4.0 ? erfcMiddle(y) : erfcTail(y);
  if (kind == 0) {
    const double value = (0.5 - tail) + 0.5;
    result = x < 0.0 ? -value : value;
  } else {
    // Uses erfc(-y) = 2 - erfc(y), since tail was computed for |x|.
    result = x < 0.0 ? 2.0 - tail : tail;
  }
}

double erf(double x) {
  double result = 0.0;
  erf_core(x, result, 0);
  return result;
}

double erfc(double x) {
  double result = 0.0;
  erf_core(x, result, 1);
  return result;
}

double erfinv(Engine& e, double x) {
  // Written as a negated comparison so that a NaN is refused too.
  if (!(std::fabs(x) < 1.0)) {
    fatalWith(e, " ERFINV  --  Illegal Argument to Inverse Error Function");
  }
  constexpr double kTwoOverSqrtPi = 1.1283791670955126;
  double y = estimateInverse(x);
  // Newton steps on erf(y) - x, divided by the derivative of erf, 2 / sqrt(pi) * exp(-y^2). Their
  // number is fixed, with no test for convergence.
  for (int step = 0; step < 2; ++step) y -= (erf(y) - x) / (kTwoOverSqrtPi * std::exp(-y * y));
  return y;
}

}  // namespace vlt::engine
