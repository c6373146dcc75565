#pragma once
// What the integration of the motion keeps besides the motion itself: the
// integrator settings, bond constraints, friction, the multicanonical
// window, the random stream's unsaved state, the statistics accumulators
// and the integrators' scratch kept between steps. Atom and item arrays
// count from 1 (element 0 unused).

#include <array>

#include "engine/setup/areas.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

inline constexpr int kMaxConstraints = 30800;

struct IntegratorSettings {
  FixedText<10> integrator{"VERLET"};  // VERLET or STOCHASTIC
  int save_velocity = 0;               // SAVE-VELOCITY
  double half_step = 0;                // 0.5 dt (ps)
  double half_step_squared = 0;        // 0.5 dt^2 (ps^2)
};

struct RattleConstraints {
  double iteration_limit = 100;  // RATITER
  double tolerance = 0.001;      // RATTOL
  int count = 0;
  std::array<std::array<int, 2>, kMaxConstraints + 1> atoms{};
  std::array<double, kMaxConstraints + 1> distance{};  // Angstrom
  std::array<int, kMaxConstraints + 1> use_image{};    // the pair spans two molecules in a periodic box
  int use_rattle = 0;
};

struct FrictionSettings {
  double friction = 0;  // per ps
  PerAtom<double> gamma{};
};

struct McanonSettings {
  double emin = 0;  // MCEMIN, kcal/mol
  double emax = 0;  // MCEMAX
  std::array<double, 4> c{};
  int on = 0;
};

// The random generator's state that does not travel in the restart file.
struct RandomStream {
  int first_call = 1;
  int normal_pending = 0;
  double normal_next = 0;
};

struct StatisticsWork {
  std::array<double, kStatisticCount> period_sums{};
  std::array<double, kStatisticCount> period_squares{};
  std::array<double, kStatisticCount> run_sums{};
  std::array<double, kStatisticCount> run_squares{};
};

// Scratch of the stochastic step, kept between steps: the integration
// coefficients of each atom, its random displacement and velocity kick,
// and the radii of the surface that scales its friction.
struct StochasticWork {
  PerAtom<double> pfric{};
  PerAtom<double> vfric{};           // ps
  PerAtom<double> afric{};           // ps^2
  PerAtom<Vector3> prand{};          // Angstrom
  PerAtom<Vector3> vrand{};          // Angstrom/ps
  PerAtom<double> surface_radius{};  // Angstrom
  int friction_scaled = 0;           // the per-atom friction has been set in this run
};

// Scratch of the integrators, kept between steps.
struct IntegratorWork {
  PerAtom<Vector3> previous_position{};
  PerAtom<Vector3> derivs{};
  PerAtom<Vector3> molecule_centre{};    // per molecule
  PerAtom<Vector3> molecule_velocity{};  // per molecule
  PerAtom<double> weight{};              // atom mass over its molecule's mass
};

}  // namespace vlt::engine
