// Times one area calculation with forces (tessellation level 1, 80 points a
// sphere) on synthetic molecules of several sizes: atoms on a jittered cubic
// lattice at liquid density (one atom per 10 A^3) with radii between 1.5 and
// 1.9 A, from a fixed seed. The cost should grow about linearly with the
// atom count: every atom meets a bounded number of neighbours through the
// proximity grid.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/machine_info.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/area/area_calculation.h"
#include "toolkit/surfaces/area/area_object.h"

namespace {

constexpr double kVolumePerAtom = 10.0;  // A^3
constexpr double kJitter = 0.3;          // A, each way on each axis
constexpr unsigned kSeed = 20240611;

struct Row {
  int atoms = 0;
  double seconds = 0.0;
  float total = 0.0F;
};

int lattice_molecule(int atoms, std::mt19937& random) {
  const double spacing = std::cbrt(kVolumePerAtom);
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(atoms))));
  std::uniform_real_distribution<double> jitter(-kJitter, kJitter);
  std::uniform_real_distribution<float> radius(1.5F, 1.9F);
  std::vector<float> xyz;
  std::vector<float> radii;
  std::string names;
  for (int i = 0; i < atoms; ++i) {
    const int cell[3] = {i % side, (i / side) % side, i / (side * side)};
    for (const int c : cell) xyz.push_back(static_cast<float>(c * spacing + jitter(random)));
    radii.push_back(radius(random));
    names.append("C", 2);
  }
  const int molecule = vq_make_molecule();
  vq_set_molecule_atom_number(atoms, molecule);
  vq_set_molecule_coordinates(xyz.data(), molecule);
  vq_set_molecule_radii(radii.data(), molecule);
  vq_set_molecule_atom_names(names.data(), molecule);
  return molecule;
}

Row time_calculation(int atoms, std::mt19937& random) {
  const int molecule = lattice_molecule(atoms, random);
  const int area = vq_make_area();
  vq_set_area_tessellation(1, area);
  vq_set_area_forces(1, area);
  vq_set_area_molecule(molecule, area);
  const auto start = std::chrono::steady_clock::now();
  vq_calculate_area(area);
  const auto stop = std::chrono::steady_clock::now();
  Row row{atoms, std::chrono::duration<double>(stop - start).count(), 0.0F};
  vq_get_area_total(&row.total, area);
  vq_delete_area(area);
  vq_delete_molecule(molecule);
  return row;
}

}  // namespace

int main() {
  std::mt19937 random(kSeed);
  std::vector<Row> rows;
  for (const int atoms : {500, 5000, 30000}) rows.push_back(time_calculation(atoms, random));
  std::printf("\narea calculation with forces, tessellation level 1 (%s, %d cores)\n", vlt_bench::cpuModel().c_str(),
              vlt_bench::coreCount());
  std::printf("%8s %12s %16s %14s\n", "atoms", "seconds", "seconds/atom", "total A^2");
  for (const Row& row : rows)
    std::printf("%8d %12.4f %16.3e %14.1f\n", row.atoms, row.seconds, row.seconds / row.atoms,
                static_cast<double>(row.total));
  return 0;
}
