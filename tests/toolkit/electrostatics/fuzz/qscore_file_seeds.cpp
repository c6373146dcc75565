// Writes one seed for qscore_file_fuzz into the directory named on the
// command line: a two-atom molecule with surface points and all three grids,
// as the Qscore molecule writer stores it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/grids/object/grid_object.h"

namespace {

// Makes a 3 by 3 by 3 grid with the same value and the same mask at all 27 points, and returns its
// handle, or 0 if it could not be made. Spacing and inverse spacing must stay reciprocal; here
// both are 1.
int seed_grid(float value, std::int32_t mask) {
  std::vector<float> values(27, value);
  std::vector<std::int32_t> integers(27, mask);
  plain_grid grid{};
  grid.nx = grid.ny = grid.nz = 3;
  grid.spacing = 1.0F;
  grid.inverse_spacing = 1.0F;
  grid.values = values.data();
  grid.integers = integers.data();
  int handle = 0;
  return grid_to_handle(&grid, &handle) == 1 ? handle : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory(argv[1]);
  std::filesystem::create_directories(directory);
  vlt::toolkit::reset_electrostatics_state();

  // The records start zeroed, so the first atom lies at the origin and the second 1.5 along x.
  pdb_atom_record atoms[2] = {};
  atoms[1].x = 1.5F;
  vlt::toolkit::set_field(atoms[0].atom_name, "C1");
  vlt::toolkit::set_field(atoms[1].atom_name, "O2");
  const float radii[2] = {1.7F, 1.5F};
  const float charges[2] = {0.4F, -0.4F};
  // Points are flat x, y, z triples, so 6 floats make 2 points and 9 make 3; the counts passed
  // below must agree. Each accessible point lies 1.0 from its nearest atom.
  const float accessible[6] = {-1.0F, 0.0F, 0.0F, 2.5F, 0.0F, 0.0F};
  const float molecular[9] = {-0.5F, 0.0F, 0.0F, 0.0F, 0.5F, 0.0F, 2.0F, 0.0F, 0.0F};
  const float surface_charges[3] = {0.1F, -0.1F, 0.2F};
  const float surface_energies[3] = {-0.5F, -0.25F, -1.0F};
  // Index of the atom each molecular point belongs to. The third point, at x = 2.0, lies 0.5 from
  // atom 1 at x = 1.5.
  const std::int32_t owners[3] = {0, 0, 1};
  const int molecule = new_qscore_molecule();
  qscore_molecule_set_atoms(atoms, radii, charges, 2, molecule);
  qscore_molecule_set_accessible_points(2, accessible, molecule);
  qscore_molecule_set_molecular_points(3, molecular, surface_charges, surface_energies, owners, molecule);
  qscore_molecule_set_grid(seed_grid(1.0F, 0), "uniform", molecule);
  qscore_molecule_set_grid(seed_grid(2.0F, 0), "water", molecule);
  // The only grid whose content is in the integer mask; the other two carry theirs in the values.
  qscore_molecule_set_grid(seed_grid(0.0F, 1), "accessible", molecule);

  const std::string path = (directory / "seed-1.qsc").string();
  if (write_qscore_molecule(path.c_str(), molecule) != 1) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
