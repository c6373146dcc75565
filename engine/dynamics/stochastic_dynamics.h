#pragma once
// One step of Langevin (stochastic) dynamics: velocity Verlet with a
// friction per atom, random displacements and random velocity kicks. Each
// atom's friction follows the exposed share of its surface.

#include <span>

#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

// What one atom's step takes from its friction gamma (1/ps) over dt (ps),
// before any random number is drawn.
struct FrictionCoefficients {
  double pfric = 1.0;  // velocity kept over the step
  double vfric = 0.0;  // ps; dt without friction
  double afric = 0.0;  // ps^2; dt^2/2 without friction
  // Variances of the random displacement and kick, in units of
  // kT/(m gamma^2) and kT/m, and their correlation; all 0 without friction.
  double position_variance = 0.0;
  double velocity_variance = 0.0;
  double correlation = 0.0;
};

// Closed form for gamma dt >= 0.05, series below, where the closed form
// would cancel away its digits.
FrictionCoefficients frictionCoefficients(double gamma, double dt);

// One step of dt picoseconds.
void sdstep(Engine& e, double dt);
// Every 100 steps from absolute step 1, and at the first step of a run
// that starts off that grid: each active atom's friction, the FRICTION
// value scaled by the exposed fraction of its surface. It is kept between.
void sdstep_area_friction(Engine& e, int step);
// The coefficients and the random terms of every active atom (1-based).
void sdstep_coefficients(Engine& e, double dt, std::span<double> pfric, std::span<double> vfric,
                         std::span<double> afric, std::span<Vector3> prand, std::span<Vector3> vrand);

}  // namespace vlt::engine
