#pragma once
// A small force field for the shared 41-atom system of topology_fixture.h:
// united-atom CH3/CH2/CH groups for the ring skeletons and chains, an
// all-atom ethane, TIP3P waters and a sodium ion. Every record kind of the
// parameter file appears at least once. The water numbers are the published
// TIP3P ones; the others are plausible values chosen to be exact in binary
// where tests compare them.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/engine_context.h"
#include "tests/engine/setup/topology_fixture.h"

namespace vlt_test {

// Types (= classes): 1 CH3, 2 CH2, 3 CH, 4 C, 5 H on carbon, 6 water O,
// 7 water H, 8 Na+.
inline constexpr std::string_view kSharedParameters = R"(
      ##  small test force field  ##

forcefield              TEST-FIELD
vdwtype                 LENNARD-JONES
radiusrule              ARITHMETIC
radiustype              SIGMA
radiussize              DIAMETER
epsilonrule             GEOMETRIC
vdw-14-use
chg-14-use
dielectric              1.0

echo   shared test parameters

atom      1    1    CH3   "united CH3 group"     6    15.035    1
atom      2    2    CH2   "united CH2 group"     6    14.027    2
atom      3    3    CH    "united CH group"      6    13.019    3
atom      4    4    C     "alkane carbon"        6    12.011    4
atom      5    5    H     "alkane hydrogen"      1     1.008    1
atom      6    6    OW    "TIP3P oxygen"         8    15.999    2
atom      7    7    HW    "TIP3P hydrogen"       1     1.008    1
atom      8    8    Na+   "sodium ion"          11    22.990    0

biotype   1    CH3   "Methyl group"          1
biotype   2    OW    "Water oxygen"          6

vdw       1    3.75      0.1875
vdw       2    3.875     0.09375
vdw       3    3.75      0.0625
vdw       4    3.5       0.0625
vdw       5    2.5       0.03125
vdw       6    3.15061   0.1521
vdw       7    0.0       0.0
vdw       8    2.5       0.125
vdw14     1    3.5       0.125
vdwpr     6    8         2.75     0.125
hbond     6    7         1.75     5.0

bond      1    2         260.0    1.5
bond      2    2         260.0    1.5
bond      2    3         260.0    1.5
bond      1    3         260.0    1.5
bond      4    4         310.0    1.5
bond      4    5         340.0    1.09375
bond      6    7         450.0    0.9572
bond5     2    2         250.0    1.5
bond4     2    2         240.0    1.5625
bond3     3    2         230.0    1.5
bond3     2    2         230.0    1.5
electneg  4    4    5    -0.0625

angle     1    2    2     60.0    112.0
angle     2    2    2     60.0    112.0
angle     1    2    1     60.0    112.0
angle     2    1    3     60.0    112.0
angle     5    4    5     35.0    109.5
angle     4    4    5     37.5    110.5   110.0   109.5
angle     7    6    7     55.0    104.52
angle5    2    2    2     50.0    104.0
angle4    2    2    2     45.0     88.0
angle3    2    3    2     40.0     60.0
angle3    2    2    3     40.0     60.0
anglef    1    3    2     20.0    180.0     2.0
ureybrad  7    6    7     38.25     1.5139
improper  3    1    2    2    20.0    0.0
imptors   2    2    3    1    0.5   180.0  2   0.25   0.0   3   0.125  0.0  4

torsion   1    2    2    1    1.4   0.0   1   -0.25  180.0   2   0.5   0.0   3
torsion   2    2    2    2    0.5   0.0   3
torsion   1    3    2    2    0.25  0.0   3
torsion   5    4    4    5    0.25  0.0   3
torsion5  2    2    2    2    0.125 0.0   3
torsion4  2    2    2    2    0.0625 0.0  2

charge    1     0.0
charge    6    -0.834
charge    7     0.417
charge    8     1.0
)";

// One ATOM record: type, class, symbol, description, atomic number, mass,
// valence.
struct TypeRow {
  int type;
  int atom_class;
  std::string symbol;
  std::string description;
  int atomic_number;
  double mass;
  int valence;
};

// The ATOM records of kSharedParameters, type 1 first.
inline const std::vector<TypeRow> kSharedTypeRows = {
    {1, 1, "CH3", "united CH3 group", 6, 15.035, 1}, {2, 2, "CH2", "united CH2 group", 6, 14.027, 2},
    {3, 3, "CH", "united CH group", 6, 13.019, 3},   {4, 4, "C", "alkane carbon", 6, 12.011, 4},
    {5, 5, "H", "alkane hydrogen", 1, 1.008, 1},     {6, 6, "OW", "TIP3P oxygen", 8, 15.999, 2},
    {7, 7, "HW", "TIP3P hydrogen", 1, 1.008, 1},     {8, 8, "Na+", "sodium ion", 11, 22.990, 0},
};

// The type of each atom of the shared system, atom 1 first.
inline constexpr std::array<int, kSharedAtoms> kSharedTypes = {
    3, 2, 2, 1,                      // methylcyclopropane: CH with its CH3
    2, 2, 2, 2,                      // cyclobutane
    2, 2, 2, 2, 2,                   // cyclopentane
    2, 2, 2, 2, 2, 2,                // cyclohexane
    6, 7, 7, 6, 7, 7,                // two waters
    1, 1, 2,                         // propane 26-28-27
    4, 4, 5, 5, 5, 5, 5, 5,          // ethane
    1, 1, 8, 2, 2,                   // butane 37-41-40-38 and the ion 39
};

inline void typeShared(vlt::engine::Engine& e) {
  for (int i = 1; i <= kSharedAtoms; ++i) {
    e.atom_coordinates.type[static_cast<std::size_t>(i)] = kSharedTypes[static_cast<std::size_t>(i - 1)];
  }
}

}  // namespace vlt_test
