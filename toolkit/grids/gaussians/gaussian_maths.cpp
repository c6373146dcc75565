/*
 * Closed-form arithmetic on spherical Gaussians, with no state kept between calls. The overlap
 * routines take their shared factors from overlap_terms_of, scale them by the prefactors, or by
 * the volumes for the Hessian, and build the derivatives from the overlap value just computed. The
 * single-sphere conversions rewrite one field in place from the others, so the fields they read
 * must be set first: a prefactor comes from volume and exponent, an exponent from prefactor and
 * radius.
 */
#include "toolkit/grids/gaussians/gaussian_maths.h"

#include <cmath>

namespace {

// x^y as exp(y ln x) in extended precision. Only a positive base has a real
// power here; 0 is the limit at x = 0 and stands in for a negative base, which
// no Gaussian of an atom has and which would otherwise spread NaN into maps.
double power(double x, double y) {
  // The negated test also sends a NaN base to 0.
  if (!(x > 0.0)) return 0.0;
  return static_cast<double>(std::exp(static_cast<long double>(y) * std::log(static_cast<long double>(x))));
}

double squared_distance(const gaussian_sphere& g1, const gaussian_sphere& g2) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(g1.centre[axis]) - g2.centre[axis];
    sum += d * d;
  }
  return sum;
}

// The pieces every overlap form shares: mu and x = mu |c1 - c2|^2, and
// (1 / (a1 + a2))^(3/2) * pi^(3/2). A non-positive exponent sum has no
// finite overlap; `valid` is false then.
struct overlap_terms {
  bool valid = false;
  double mu = 0.0;
  double x = 0.0;
  double scale = 0.0;
};

overlap_terms overlap_terms_of(const gaussian_sphere& g1, const gaussian_sphere& g2) {
  overlap_terms terms;
  const double sum = static_cast<double>(g1.exponent) + g2.exponent;
  // The defaults stand here: mu stays 0, so derivatives built from an invalid pair vanish as well.
  if (!(sum > 0.0)) return terms;
  terms.valid = true;
  // Exponents 1 and 3 give mu = 0.75; centres 2 apart then give x = 3, and the scale is 0.25^1.5 *
  // 5.568, about 0.696.
  terms.mu = static_cast<double>(g1.exponent) * g2.exponent / sum;
  terms.x = terms.mu * squared_distance(g1, g2);
  terms.scale = power(1.0 / sum, 1.5) * kPiThreeHalves;
  return terms;
}

void overlap_gradient(double mu, double overlap, const gaussian_sphere& g1, const gaussian_sphere& g2,
                      double* gradient) {
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(g1.centre[axis]) - g2.centre[axis];
    // Differentiating exp(-mu d^2) brings down -2 mu d, so the overlap is reused, not evaluated
    // again. The gradient for g2's centre is the negative of this.
    gradient[axis] = -2.0 * mu * overlap * d;
  }
}

}  // namespace

int gaussian_product(const gaussian_sphere* g1, const gaussian_sphere* g2, gaussian_sphere* out) {
  // Copies, because out may be one of the inputs and its centre is overwritten before the
  // exponents and the distance are read.
  const gaussian_sphere a = *g1;
  const gaussian_sphere b = *g2;
  const float inverse_sum = static_cast<float>(1.0 / (static_cast<double>(a.exponent) + b.exponent));
  for (int axis = 0; axis < 3; ++axis) {
    out->centre[axis] = static_cast<float>(
        (static_cast<double>(a.exponent) * a.centre[axis] + static_cast<double>(b.exponent) * b.centre[axis]) *
        inverse_sum);
  }
  const double reduced = static_cast<double>(a.exponent) * b.exponent * inverse_sum;
  out->exponent = a.exponent + b.exponent;
  out->prefactor =
      static_cast<float>(static_cast<double>(a.prefactor) * b.prefactor * std::exp(-reduced * squared_distance(a, b)));
  // Two atoms give 0 + 0 + 1 = 1 and a third gives 1 + 0 + 1 = 2: the order is the number of atoms
  // multiplied together, less one.
  out->order = a.order + b.order + 1;
  return 1;
}

void gaussian_exponent_from_radius(gaussian_sphere* g) {
  if (g->radius == 0.0F || !(g->prefactor > 0.0F)) return;
  const double r = g->radius;
  g->exponent = static_cast<float>(kThreeQuartersRootPi * power(g->prefactor, 0.666666) / (r * r));
}

void gaussian_radius_from_exponent(gaussian_sphere* g) {
  if (g->exponent == 0.0F || !(g->prefactor > 0.0F)) return;
  // Solves the relation of gaussian_exponent_from_radius for r: p = 1 and r = 2 give an exponent
  // near 0.332, which leads back to 2 here.
  g->radius = static_cast<float>(std::sqrt(kThreeQuartersRootPi * power(g->prefactor, 0.666666) / g->exponent));
}

float gaussian_width_from_ratio(float a, float b, float c) {
  if (b <= 0.0F || a == 0.0F || c == 0.0F || std::fabs(a) < std::fabs(c)) return 0.0F;
  const double ratio = static_cast<double>(std::fabs(a)) / std::fabs(c);
  return static_cast<float>(std::sqrt(std::log(ratio) / b));
}

void gaussian_prefactors(const float* prefactors, const float* radii, float* out, int n) {
  constexpr float kScale = 1.3293404F;
  constexpr float kTwoThirds = 0.6666667F;
  for (int i = 0; i < n; ++i) {
    if (prefactors[i] == 0.0F || radii[i] == 0.0F) {
      out[i] = 0.0F;
      continue;
    }
    const double r = radii[i];
    // The scale sits inside the power, whereas gaussian_exponent_from_radius multiplies by it
    // outside. For p = 1 and r = 1 this gives about 1.209 and the other 1.329, so the two are not
    // interchangeable.
    out[i] = static_cast<float>(power(static_cast<double>(kScale * prefactors[i]), kTwoThirds) / (r * r));
  }
}

int gaussian_overlap(double* out, const gaussian_sphere* g1, const gaussian_sphere* g2) {
  const overlap_terms terms = overlap_terms_of(*g1, *g2);
  if (!terms.valid || terms.x > kGaussianOverlapCutoff) {
    *out = 0.0;
    return 1;
  }
  *out = terms.scale * g1->prefactor * g2->prefactor * std::exp(-terms.x);
  return 1;
}

int gaussian_overlap_gradient(double* out, double* gradient, const gaussian_sphere* g1, const gaussian_sphere* g2) {
  const overlap_terms terms = overlap_terms_of(*g1, *g2);
  if (!terms.valid || terms.x > kGaussianOverlapCutoff) {
    *out = 0.0;
    for (int axis = 0; axis < 3; ++axis) gradient[axis] = 0.0;
    return 0;
  }
  *out = terms.scale * g1->prefactor * g2->prefactor * std::exp(-terms.x);
  overlap_gradient(terms.mu, *out, *g1, *g2, gradient);
  return 1;
}

int gaussian_overlap_hessian(double* out, double* gradient, double* hessian, const gaussian_sphere* g1,
                             const gaussian_sphere* g2) {
  // An invalid pair has mu and overlap both 0, so the gradient and Hessian below come out 0
  // without a branch of their own.
  const overlap_terms terms = overlap_terms_of(*g1, *g2);
  *out = terms.valid ? terms.scale * g1->volume * g2->volume * std::exp(-terms.x) : 0.0;
  overlap_gradient(terms.mu, *out, *g1, *g2, gradient);
  double d[3];
  for (int axis = 0; axis < 3; ++axis) d[axis] = static_cast<double>(g1->centre[axis]) - g2->centre[axis];
  // Upper triangle, row by row: xx, xy, xz, yy, yz, zz.
  int entry = 0;
  for (int j = 0; j < 3; ++j) {
    for (int k = j; k < 3; ++k) {
      double value = 4.0 * terms.mu * terms.mu * *out * d[j] * d[k];
      // Only the diagonal has this term, from differentiating d[j] itself. With mu = 0.5, overlap
      // 1 and d = (1, 0, 0), xx is 1 - 1 = 0 and yy is -1.
      if (j == k) value -= 2.0 * terms.mu * *out;
      hessian[entry++] = value;
    }
  }
  return 1;
}

void gaussian_prefactor_from_volume(gaussian_sphere* g) {
  if (g->volume == 0.0F) return;
  g->prefactor = static_cast<float>(static_cast<double>(g->volume) * kInversePiThreeHalves * power(g->exponent, 1.5));
}

void gaussian_sphere_volume(gaussian_sphere* g) {
  // A radius takes precedence over the exponent, so an atom gets its hard-sphere volume and not
  // the integral of its Gaussian.
  if (g->radius != 0.0F) {
    const double r = g->radius;
    g->volume = static_cast<float>(r * (4.0 / 3.0) * kGaussianPi * r * r);
    return;
  }
  // A negative exponent has no finite integral: the volume is left alone.
  if (!(g->exponent > 0.0F)) return;
  const double a = g->exponent;
  g->volume = static_cast<float>(g->prefactor * static_cast<double>(kPiThreeHalves) / std::sqrt(a * a * a));
}
