/*
 * Checks, before a solve, that the grid the solver would lay out for a molecule is fine enough and
 * small enough, and words the refusal when it is not. The checks run from cheap to costly: some
 * atom must have a radius, the spacing must not exceed the smallest radius, and then the toolkit's
 * own layout routine is run to count nodes. That order matters, since the layout needs an atom
 * with a radius. Each refusal names the key that set the spacing, or the default.
 */
#include "engine/pb_term/solver_grid_bounds.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <vector>

#include "engine/setup/area_index.h"
#include "toolkit/grids/setup/grid_setup.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::engine {
namespace {

// The forces macro's margins when the QEL object sets none (the term sets
// neither): the solver's probe radius and buffers of 2 Angstrom a side.
constexpr float kForcesProbeRadius = 1.4F;
constexpr float kForcesBufferDistance = 2.0F;

constexpr const char* kPrefix = " EXTRA1  --  ";

// The shortest text that reads back as the same number.
template <typename T>
std::string shortest(T value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Nothing when no atom has a radius.
std::optional<float> smallestRadius(const SolverMolecule& m) {
  std::optional<float> smallest;
  for (const float r : m.radii) {
    // Atoms of radius 0 are passed over, so they cannot force the spacing limit down to 0.
    if (r > 0.0F && (!smallest || r < *smallest)) smallest = r;
  }
  return smallest;
}

// What set the spacing, as the messages begin.
std::string subject(const PbTermSettings& s) {
  if (s.grid_keyword.empty()) return "The Default Grid Spacing " + shortest(kDefaultSolverSpacing);
  return std::string(s.grid_keyword) + " " + shortest(s.grid_key_value);
}

}  // namespace

std::optional<std::array<std::int64_t, 3>> forcesGridNodes(const SolverMolecule& m, float spacing, int quiet_handle) {
  std::vector<pdb_atom_record> atoms(at(m.count), pdb_atom_record{});
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    atoms[i].x = m.xyz[3 * i];
    atoms[i].y = m.xyz[3 * i + 1];
    atoms[i].z = m.xyz[3 * i + 2];
  }
  grid_setup_record record;
  std::fill_n(record.buffer_distances, 3, kForcesBufferDistance);
  record.spacing_given = 1;
  plain_grid grid;
  grid.spacing = spacing;
  int levels = 0;
  // The toolkit does the rounding of the node counts itself, so the count checked here follows its
  // layout rules.
  setup_grid_for_atoms(quiet_handle, &record, &grid, atoms.data(), m.radii.data(), m.count, kForcesProbeRadius,
                       &levels, 0);
  // A refused layout leaves the grid without nodes.
  if (levels == 0) return std::nullopt;
  return std::array<std::int64_t, 3>{grid.nx, grid.ny, grid.nz};
}

std::string solverGridFault(const SolverMolecule& m, const PbTermSettings& s, int quiet_handle) {
  const std::optional<float> radius = smallestRadius(m);
  if (!radius) return std::string(kPrefix) + "No Atom of the Solute has a Radius to Lay Out the Solver's Grid";
  // The comparison is made in single precision, so that a spacing equal to the radius passes: 1.4
  // as a double is slightly above 1.4F.
  const float spacing = s.grid_spacing ? static_cast<float>(*s.grid_spacing) : kDefaultSolverSpacing;
  // Written as a negation so that a spacing that is not a number is refused too.
  if (!(spacing <= *radius)) {
    return kPrefix + subject(s) + " Gives a Grid Spacing of " + shortest(spacing) +
           " Angstrom, Wider than the Smallest Atom Radius (" + shortest(*radius) + " Angstrom)";
  }
  const auto nodes = forcesGridNodes(m, spacing, quiet_handle);
  if (!nodes) {
    return kPrefix + subject(s) + " Needs More Grid Nodes than a Grid can Hold; the Limit is " +
           shortest(kMaxSolverGridNodes);
  }
  // The factors are 64-bit, so a huge grid cannot wrap round to a small total. 203 nodes a side
  // give 8365427 and pass; 205 give 8615125 and are refused.
  const std::int64_t total = (*nodes)[0] * (*nodes)[1] * (*nodes)[2];
  if (total <= kMaxSolverGridNodes) return {};
  return kPrefix + subject(s) + " Needs " + shortest(total) + " Grid Nodes (" + shortest((*nodes)[0]) + " x " +
         shortest((*nodes)[1]) + " x " + shortest((*nodes)[2]) + "); the Limit is " + shortest(kMaxSolverGridNodes);
}

}  // namespace vlt::engine
