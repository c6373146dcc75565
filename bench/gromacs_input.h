#pragma once
// The benchmark's water box as GROMACS input: coordinates with velocities
// (.gro), the flexible TIP3P topology (.top) and the run parameters (.mdp),
// all in GROMACS units (nm, ps, kJ/mol) and with the physics of the core's
// case as far as GROMACS can state it.

#include <span>
#include <string>

#include "bench/water_box.h"

namespace vlt_bench {

inline constexpr double kGromacsTimeStep = 0.001;  // ps, the core's step

// velocities in Angstrom/ps, one per atom of the box in its order. Throws
// std::invalid_argument when their counts differ or a value does not fit
// the file's fixed columns.
std::string gromacsCoordinates(const WaterBox& box, std::span<const Point> velocities);
std::string gromacsTopology(int waters);
// steps: all the steps of the run, warm-up included.
std::string gromacsRunParameters(int steps);

}  // namespace vlt_bench
