#pragma once
// The continuum the Gaussian dielectric model discretises, solved radially:
// a point charge in the spherically symmetric dielectric of one atom's
// Gaussian, multipole by multipole. The solver tests and the engine's
// end-to-end test compare the grid's energies with it.

#include <cmath>

namespace qel_testing {

constexpr double kCoulomb = 560.737;  // kT Angstrom per e^2

// A Gaussian model's dielectric at distance r from one atom of
// radius R: inner where the density reaches the table's cut-off, outer
// where it falls below 0.001, the exponential blend between.
struct GaussianProfile {
  double inner;
  double outer;
  double a;
  double prefactor = 2.7;
  double width;
  double cutoff;
  double sharp_radius = 0.0;  // > 0: a sharp sphere instead, to check the solution itself

  // a: the model's exponential factor (9.15 for the default model).
  GaussianProfile(double radius, double inner_eps, double outer_eps, double a_factor = 9.15)
      : inner(inner_eps), outer(outer_eps), a(a_factor) {
    width = std::pow(static_cast<double>(1.3293404F * 2.7F), 2.0 / 3.0) / (radius * radius);
    cutoff = -std::log(inner * 0.001 / std::fabs(outer - inner)) / a;
  }
  double density(double r) const { return prefactor * std::exp(-width * r * r); }
  double epsilon(double r) const {
    if (sharp_radius > 0.0) return r < sharp_radius ? inner : outer;
    const double g = density(r);
    if (g < 0.001) return outer;
    if (g >= cutoff) return inner;
    return inner + (outer - inner) * std::exp(-a * g);
  }
  // Where the density falls to g.
  double radius_at(double g) const { return std::sqrt(std::log(prefactor / g) / width); }
  // The span where the dielectric changes: inner inside it, outer beyond.
  double inner_edge() const { return sharp_radius > 0.0 ? sharp_radius - 0.05 : radius_at(cutoff); }
  double outer_edge() const { return sharp_radius > 0.0 ? sharp_radius + 0.05 : radius_at(0.001); }
};

// Reaction-field energy (kT) of a charge q at distance r0 from the atom's
// centre, inside the region where the dielectric is still the inner one.
// Each multipole l: the solution that decays outside is carried inwards
// through the profile (w = eps r^2 y'), then split into the inner region's
// r^-(l+1) and r^l parts; their ratio is the reaction coefficient.
inline double model_reaction_energy(const GaussianProfile& p, double q, double r0) {
  const double r_in = p.inner_edge();
  const double r_out = p.outer_edge();
  const int steps = 40000;
  const double h = (r_in - r_out) / steps;  // negative: inwards
  double potential = 0.0;
  for (int l = 0; l <= 30; ++l) {
    const double ll = l * (l + 1.0);
    double y = std::pow(r_out, -(l + 1.0));
    double w = -p.outer * (l + 1.0) * std::pow(r_out, -static_cast<double>(l));
    double r = r_out;
    auto dy = [&](double rr, double ww) { return ww / (p.epsilon(rr) * rr * rr); };
    auto dw = [&](double rr, double yy) { return ll * p.epsilon(rr) * yy; };
    for (int s = 0; s < steps; ++s) {
      const double k1y = dy(r, w), k1w = dw(r, y);
      const double k2y = dy(r + h / 2, w + h / 2 * k1w), k2w = dw(r + h / 2, y + h / 2 * k1y);
      const double k3y = dy(r + h / 2, w + h / 2 * k2w), k3w = dw(r + h / 2, y + h / 2 * k2y);
      const double k4y = dy(r + h, w + h * k3w), k4w = dw(r + h, y + h * k3y);
      y += h / 6 * (k1y + 2 * k2y + 2 * k3y + k4y);
      w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
      r += h;
    }
    const double alpha = (p.inner * l * r * y - w) * std::pow(r, l) / (p.inner * (2 * l + 1.0));
    const double beta = (y - alpha * std::pow(r, -(l + 1.0))) * std::pow(r, -static_cast<double>(l));
    const double term = std::pow(r0, 2.0 * l) * beta / alpha;
    potential += q / p.inner * term;
    if (l > 0 && std::fabs(term) < 1e-9 * std::fabs(potential)) break;
  }
  return 0.5 * q * kCoulomb * potential;
}

}  // namespace qel_testing
