#pragma once
// A molecule's atom spheres copied out for the surface algorithms: reading
// them through the accessors sizes every array by the atom count, so no
// routine indexes past what the molecule holds.

#include <optional>
#include <vector>

namespace vlt::toolkit {

struct MoleculeSpheres {
  int count = 0;
  std::vector<float> coordinates;  // 3 per atom
  std::vector<float> radii;
};

enum class SphereProblem { kNone, kNoCount, kNoCoordinates, kNoRadii };

// The molecule's atoms; with assign_radii a molecule without radii first
// gets radii by element (stored in the molecule). problem says what was
// missing when nothing is returned.
std::optional<MoleculeSpheres> molecule_spheres(int molecule, bool assign_radii, SphereProblem* problem);

}  // namespace vlt::toolkit
