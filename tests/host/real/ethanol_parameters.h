#pragma once
// United-atom ethanol as the real-engine unit tests run it: one flexible
// molecule of four united atoms with partial charges.

#include <string>

namespace vlt_test {

// The solvation set-up takes its radii and volumes from the atomic numbers
// of the atom records, the bonded neighbours and the ideal bond lengths.
inline const std::string kEthanolParameters = R"(
      ##  united-atom ethanol  ##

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

}  // namespace vlt_test
