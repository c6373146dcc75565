// A molecule's Gaussian density on grid objects: one Gaussian of prefactor
// 2.7 per atom, its exponent chosen so that it stands for the atom's sphere.

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

// Paints a molecule's summed Gaussian density onto an existing grid object or onto a new one sized
// around the atoms, and uses that density to zero a grid's values where the molecule lies. The
// atom arrays are gathered first, then the content of *grid_handle picks the route. Both routes
// work on a plain grid whose blocks a guard frees on return. Masking runs the same painting on a
// copied grid object and compares node by node, so the caller's grid is written once, at the end.
constexpr const char* kMaskRoutine = "molecule_gaussian_mask";
constexpr float kAtomPrefactor = 2.7F;
constexpr float kDensityThreshold = 0.001F;
constexpr float kNewGridMargin = 4.0F;  // Angstrom beyond the atoms on every axis
// Nodes strictly above this are cleared. For a lone atom of exponent a, 2.7 exp(-a d^2) falls to
// 0.5 at d^2 = ln(5.4) / a, about 1.69 / a; overlapping atoms add up and push that boundary
// outwards.
constexpr float kMaskedDensity = 0.5F;

// Positions repeat the coordinates because gaussian_map takes atom records while
// grid_around_points takes the flat array. All arrays follow the molecule's atom order.
struct MoleculeGaussians {
  std::vector<pdb_atom_record> positions;
  std::vector<float> coordinates;  // x, y, z per atom
  std::vector<float> exponents;
  std::vector<float> prefactors;
};

// Radii from the element table when the molecule has none of its own.
bool read_radii(int molecule, std::vector<float>& radii) {
  // Elements have to be settled before radii can be assigned from them. The vector must already
  // hold one float per atom, since the getter writes through its bare pointer.
  if (vq_has_molecule_radii(molecule) != 1) {
    if (vq_has_molecule_element(molecule) != 1) vq_assign_molecule_elements(molecule);
    assign_radii_by_element(molecule);
  }
  return vq_get_molecule_radii(radii.data(), molecule) == 1;
}

std::optional<MoleculeGaussians> molecule_gaussians(int molecule, int count) {
  const auto atoms = static_cast<std::size_t>(count);
  MoleculeGaussians gaussians;
  std::vector<float> radii(atoms, 0.0F);
  gaussians.coordinates.assign(3 * atoms, 0.0F);
  if (!read_radii(molecule, radii)) {
    refuse_grid_call(kMaskRoutine, "the molecule has no radii");
    return std::nullopt;
  }
  if (vq_get_molecule_coordinates(gaussians.coordinates.data(), molecule) != 1) {
    refuse_grid_call(kMaskRoutine, "the molecule has no coordinates");
    return std::nullopt;
  }
  gaussians.prefactors.assign(atoms, kAtomPrefactor);
  gaussians.exponents.assign(atoms, 0.0F);
  // Prefactors and radii are the inputs here and the exponents the result, so both must be filled
  // before this call.
  gaussian_prefactors(gaussians.prefactors.data(), radii.data(), gaussians.exponents.data(), count);
  gaussians.positions.assign(atoms, pdb_atom_record{});
  for (std::size_t a = 0; a < atoms; ++a) {
    gaussians.positions[a].x = gaussians.coordinates[3 * a];
    gaussians.positions[a].y = gaussians.coordinates[3 * a + 1];
    gaussians.positions[a].z = gaussians.coordinates[3 * a + 2];
  }
  return gaussians;
}

// The plain grid's tracked blocks, freed however the mask ends.
class TrackedGridArrays {
 public:
  // Keeps a reference, so blocks attached to the grid after construction are freed too. Declare it
  // after the grid, so that it is destroyed first.
  explicit TrackedGridArrays(plain_grid& grid) : grid_(grid) {}
  ~TrackedGridArrays() {
    if (grid_.values != nullptr) vq_memory_free(grid_.values);
    if (grid_.integers != nullptr) vq_memory_free(grid_.integers);
  }
  // A copy would free the same blocks twice.
  TrackedGridArrays(const TrackedGridArrays&) = delete;
  TrackedGridArrays& operator=(const TrackedGridArrays&) = delete;

 private:
  plain_grid& grid_;
};

// Adds the density to the grid's values, which start at 0 when it has none.
bool paint_density(int molecule, MoleculeGaussians& gaussians, plain_grid& grid) {
  const std::optional<std::int64_t> nodes = checked_node_count(grid, kMaskRoutine);
  if (!nodes) return false;
  // Zeroed memory matters because the map sums into what is there; values already present are kept
  // and added to. The new block belongs to the grid, so the caller's TrackedGridArrays frees it.
  if (grid.values == nullptr)
    grid.values = static_cast<float*>(vq_memory_calloc(static_cast<std::size_t>(*nodes), sizeof(float)));
  return gaussian_map(molecule, static_cast<int>(gaussians.positions.size()), gaussians.positions.data(),
                      gaussians.exponents.data(), gaussians.prefactors.data(), kDensityThreshold, kGaussianSum, grid,
                      nullptr);
}

int add_to_existing_grid(int molecule, MoleculeGaussians& gaussians, int grid_handle) {
  plain_grid grid{};
  TrackedGridArrays arrays(grid);
  const int taken = grid_from_handle(grid_handle, &grid);
  // The code from the handle lookup is passed on unchanged, so a caller can tell it from a
  // painting failure, which gives 0.
  if (taken != 1) return taken;
  if (!paint_density(molecule, gaussians, grid)) return 0;
  return vq_set_grid_floats(grid.values, grid_handle) == 1 ? 1 : 0;
}

int make_new_grid(int molecule, MoleculeGaussians& gaussians, float spacing, int* grid_handle) {
  plain_grid grid{};
  TrackedGridArrays arrays(grid);
  const int count = static_cast<int>(gaussians.positions.size());
  // Only the lattice is needed from this step; paint_density supplies the values if none are
  // attached.
  if (grid_around_points(gaussians.coordinates.data(), count, kNewGridMargin, kNewGridMargin, kNewGridMargin,
                         spacing, &grid) != 1) {
    refuse_grid_call(kMaskRoutine, "no grid can be set up around the atoms");
    return 0;
  }
  if (!paint_density(molecule, gaussians, grid)) return 0;
  return grid_to_handle(&grid, grid_handle) == 1 ? 1 : 0;
}

// Deletes a grid object however the caller ends.
class GridObjectGuard {
 public:
  explicit GridObjectGuard(int handle) : handle_(handle) {}
  ~GridObjectGuard() {
    // Zero and negative results of a failed copy are not grids, so they are skipped.
    if (handle_ > 0) vq_delete_grid(handle_);
  }
  GridObjectGuard(const GridObjectGuard&) = delete;
  GridObjectGuard& operator=(const GridObjectGuard&) = delete;
  int handle() const { return handle_; }
  int* address() { return &handle_; }

 private:
  int handle_;
};

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// *grid_handle is both input and output: 0 asks for a new grid at the given spacing, any other
// value names the grid to add to, and spacing is then ignored.
int molecule_gaussian_mask(int molecule, float spacing, int* grid_handle) {
  if (grid_handle == nullptr) {
    tk::refuse_grid_call(tk::kMaskRoutine, "no grid handle given");
    return 0;
  }
  int count = 0;
  const int known = vq_get_molecule_atom_number(&count, molecule);
  if (known != 1) return known;
  // No atoms means nothing to size a new grid around, so a count of 0 is refused only when no grid
  // was given.
  if (count < 0 || (count == 0 && *grid_handle == 0)) {
    tk::refuse_grid_call(tk::kMaskRoutine, "the molecule has no atoms");
    return 0;
  }
  std::optional<tk::MoleculeGaussians> gaussians = tk::molecule_gaussians(molecule, count);
  if (!gaussians) return 0;
  if (*grid_handle != 0) return tk::add_to_existing_grid(molecule, *gaussians, *grid_handle);
  return tk::make_new_grid(molecule, *gaussians, spacing, grid_handle);
}

int vq_mask_grid_by_molecule(int grid_handle, int molecule) {
  // The density goes to this copy, which the guard deletes on every return path.
  tk::GridObjectGuard copy(vq_copy_grid_header(grid_handle));
  if (copy.handle() <= 0) return copy.handle();
  float spacing = 0.0F;
  const int nodes = vq_get_grid_floats_count(grid_handle);
  if (vq_get_grid_spacing(&spacing, grid_handle) != 1 || nodes <= 0) {
    tk::refuse_grid_call("vq_mask_grid_by_molecule", "the grid holds no floats");
    return 0;
  }
  std::vector<float> values(static_cast<std::size_t>(nodes));
  vq_get_grid_floats(values.data(), grid_handle);
  // The copy's handle is positive here, so this takes the existing-grid route.
  const int painted = molecule_gaussian_mask(molecule, spacing, copy.address());
  if (painted != 1) return painted;
  std::vector<float> density(values.size());
  // The count is compared first because density has room for exactly that many floats and is
  // matched to values by index.
  if (vq_get_grid_floats_count(copy.handle()) != nodes || vq_get_grid_floats(density.data(), copy.handle()) != 1)
    return 0;
  for (std::size_t n = 0; n < values.size(); ++n) {
    // With densities 0.5 and 0.6 at two nodes, the first keeps its value and the second becomes 0.
    if (density[n] > tk::kMaskedDensity) values[n] = 0.0F;
  }
  return vq_set_grid_floats(values.data(), grid_handle);
}
