/*
 * Produces two matching texts for an ethanol test system: a fixed parameter set and a coordinate
 * listing of identical four-atom chains on a cubic lattice. The type numbers 1 to 4 tie them
 * together, so the order of the atoms in the listing must follow the atom lines of the parameters.
 */
#include "bench/ethanol_cluster.h"

#include <cstdio>

namespace vlt_bench {
namespace {

constexpr int kAtomsPerEthanol = 4;

}  // namespace

const std::string& ethanolParameters() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string text = R"(
forcefield              ETHANOL-UA
vdwtype                 LENNARD-JONES
radiusrule              ARITHMETIC
radiustype              SIGMA
radiussize              DIAMETER
epsilonrule             GEOMETRIC
dielectric              1.0

atom      1    1    CH3   "ethanol methyl"      6    15.035    1
atom      2    2    CH2   "ethanol methylene"   6    14.027    2
atom      3    3    O     "ethanol oxygen"      8    15.999    2
atom      4    4    HO    "ethanol hydroxyl H"  1     1.008    1

vdw       1    3.75      0.1947
vdw       2    3.95      0.0914
vdw       3    3.02      0.1848
vdw       4    0.0       0.0

bond      1    2         300.0    1.54
bond      2    3         300.0    1.43
bond      3    4         500.0    0.945

angle     1    2    3     62.1    109.47
angle     2    3    4     55.05   108.5

torsion   1    2    3    4    0.417  0.0  1   -0.058  180.0  2   0.3735  0.0  3

charge    1     0.0
charge    2     0.265
charge    3    -0.700
charge    4     0.435
)";
  return text;
}

int ethanolClusterAtoms(int side) { return kAtomsPerEthanol * side * side * side; }

std::string ethanolCluster(int side) {
  const int molecules = side * side * side;
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "%6d  ethanol cluster\n", ethanolClusterAtoms(side));
  text += line;
  // Offsets in Angstrom from the molecule's lattice point, in the order of types 1 to 4. They lie
  // close to the bond lengths of the parameters: CH2 to O comes to 1.43.
  const double shape[kAtomsPerEthanol][3] = {
      {0.0, 0.0, 0.1}, {1.54, 0.0, 0.0}, {2.016638, 1.348227, 0.0}, {2.961503, 1.332229, 0.05}};
  const char* names[kAtomsPerEthanol] = {"CH3", "CH2", "O  ", "HO "};
  for (int m = 0; m < molecules; ++m) {
    // Splits m into lattice indices with x running fastest: for side 4, molecule 27 has indices 3,
    // 2 and 1 and sits at (15, 10, 5).
    const double origin[3] = {5.0 * (m % side), 5.0 * ((m / side) % side), 5.0 * (m / (side * side))};
    const int first = kAtomsPerEthanol * m + 1;
    for (int a = 0; a < kAtomsPerEthanol; ++a) {
      const int atom = first + a;
      std::string neighbours;
      // Each atom is bonded to the one before and after it within its own molecule. In the second
      // molecule atom 5 lists 6, atom 6 lists 5 and 7, and atom 8 lists only 7, so no bond crosses
      // to another molecule.
      if (a > 0) neighbours += std::to_string(atom - 1) + " ";
      if (a < kAtomsPerEthanol - 1) neighbours += std::to_string(atom + 1);
      std::snprintf(line, sizeof line, "%6d  %s %11.6f %11.6f %11.6f %5d  %s\n", atom, names[a],
                    origin[0] + shape[a][0], origin[1] + shape[a][1], origin[2] + shape[a][2], a + 1,
                    neighbours.c_str());
      text += line;
    }
  }
  return text;
}

}  // namespace vlt_bench
