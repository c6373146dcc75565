#pragma once
// Small numeric operations on spherical Gaussians g(x) = p * exp(-a |x - c|^2):
// products, the radius / prefactor / exponent / volume conversions, the width
// at which a Gaussian falls to a given value and the overlap integral with its
// first and second derivatives. The shape maps, the grid kernels and the
// Gaussian grid maps build on these.
//
// The constants are the single-precision values the stored descriptions were
// made with; non-integer powers use the exponents 0.666666 (double) and
// 0.6666667 (float) as written, not exactly 2/3, so that stored descriptions
// are reproduced.

#include <cstdint>

// One Gaussian in 8 words; the field order is the layout of the descriptions.
struct gaussian_sphere {
  float exponent = 0.0F;                 // alpha, 1 / Angstrom^2
  float centre[3] = {0.0F, 0.0F, 0.0F};  // Angstrom
  float prefactor = 0.0F;                // p
  std::int32_t order = 0;                // 0 for one atom; a product has o1 + o2 + 1
  float volume = 0.0F;                   // integral of the Gaussian or the atom sphere's volume
  float radius = 0.0F;                   // atom radius the Gaussian stands for; 0 for a product
};

inline constexpr float kPiThreeHalves = 5.5683279F;          // pi^(3/2)
inline constexpr float kInversePiThreeHalves = 0.17958713F;  // pi^(-3/2)
inline constexpr float kGaussianPi = 3.1415927F;
inline constexpr float kThreeQuartersRootPi = 1.3293405F;  // 0.75 * sqrt(pi)
// exp(-23.026) is about 1e-10: overlaps beyond it are taken as zero.
inline constexpr double kGaussianOverlapCutoff = 23.026;

// out = g1 * g2 (exponent, centre, prefactor, order); out's volume and radius
// are left alone. out may alias g1 or g2. Returns 1.
int gaussian_product(const gaussian_sphere* g1, const gaussian_sphere* g2, gaussian_sphere* out);

// exponent = 1.3293405 * p^0.666666 / r^2 when r != 0 and p > 0.
void gaussian_exponent_from_radius(gaussian_sphere* g);
// radius = sqrt(1.3293405 * p^0.666666 / exponent) when exponent != 0 and p > 0.
void gaussian_radius_from_exponent(gaussian_sphere* g);

// The distance at which a Gaussian of amplitude a and exponent b falls to c:
// sqrt(ln(|a| / |c|) / b); 0 when b <= 0, a = 0, c = 0 or |a| < |c|.
float gaussian_width_from_ratio(float a, float b, float c);

// out[i] = (1.3293404 * prefactors[i])^0.6666667 / radii[i]^2, the exponent of
// a Gaussian of that prefactor standing for an atom of that radius; 0 when
// either is 0. Nothing for n < 1.
void gaussian_prefactors(const float* prefactors, const float* radii, float* out, int n);

// The overlap integral of g1 and g2 (prefactors), 0 beyond the cut-off. Returns 1.
int gaussian_overlap(double* out, const gaussian_sphere* g1, const gaussian_sphere* g2);
// As gaussian_overlap, with the derivative with respect to g1's centre in
// gradient[3]. Beyond the cut-off out and the gradient are 0 and the result 0.
int gaussian_overlap_gradient(double* out, double* gradient, const gaussian_sphere* g1, const gaussian_sphere* g2);
// The overlap with the volumes in place of the prefactors and no cut-off,
// its gradient and its Hessian with respect to g1's centre in the order
// xx, xy, xz, yy, yz, zz. Returns 1.
int gaussian_overlap_hessian(double* out, double* gradient, double* hessian, const gaussian_sphere* g1,
                             const gaussian_sphere* g2);

// prefactor = volume * pi^(-3/2) * exponent^(3/2) when volume != 0, so the
// Gaussian integrates to its volume.
void gaussian_prefactor_from_volume(gaussian_sphere* g);
// volume = 4/3 pi r^3 when r != 0; else p * pi^(3/2) / sqrt(exponent^3) when
// exponent != 0; else nothing.
void gaussian_sphere_volume(gaussian_sphere* g);
