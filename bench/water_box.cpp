/*
 * Places rigid copies of one water geometry on a cubic lattice and writes the result as engine
 * input. The edge follows from the molecule count and density, the lattice is the smallest cube
 * with enough sites, and a single generator first picks the occupied sites and then turns each
 * molecule. The writers rely on the atom order this leaves, oxygen first and its two hydrogens
 * next, to derive atom types and bonds from the index alone. Changing the order of the random
 * draws changes the box for all programs timed on it.
 */
#include "bench/water_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/water_model.h"

namespace vlt_bench {
namespace {

constexpr std::uint64_t kSeed = 20261221;
constexpr double kPi = 3.14159265358979323846;
constexpr double kClosestOxygens = 2.6;  // Angstrom, between lattice neighbours
constexpr int kOxygenType = 1;
constexpr int kHydrogenType = 2;

// Doubles in [0, 1) from the generator's bits, so the box is the same with
// every standard library (its distributions are not).
class Uniform {
 public:
  explicit Uniform(std::uint64_t seed) : bits_(seed) {}
  // Dropping 11 of 64 bits leaves 53, which a double holds exactly. The largest result is 1 -
  // 2^-53, so 1 itself is never returned.
  double next() { return static_cast<double>(bits_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 bits_;
};

using Rotation = std::array<Point, 3>;  // rows

// A uniformly random rotation from a unit quaternion (Shoemake's method).
Rotation randomRotation(Uniform& uniform) {
  const double u1 = uniform.next(), u2 = uniform.next(), u3 = uniform.next();
  // The squares of a and b sum to (1 - u1) + u1 = 1, so the quaternion has unit length and the
  // matrix below needs no normalising.
  const double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
  const double w = a * std::sin(2.0 * kPi * u2), x = a * std::cos(2.0 * kPi * u2);
  const double y = b * std::sin(2.0 * kPi * u3), z = b * std::cos(2.0 * kPi * u3);
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// Rotates v about the molecule's own zero point, where the oxygen sits, and then moves it to
// origin; bond lengths and the angle are kept.
Point turned(const Rotation& r, const Point& v, const Point& origin) {
  Point p{};
  for (std::size_t k = 0; k < 3; ++k) p[k] = origin[k] + r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2];
  return p;
}

// The lattice sites that hold a molecule, in lattice order so that
// neighbours in space stay near in the atom list.
std::vector<int> occupiedSites(int sites, int waters, Uniform& uniform) {
  std::vector<int> order(static_cast<std::size_t>(sites));
  std::iota(order.begin(), order.end(), 0);
  // A Fisher-Yates shuffle from the top down, followed by keeping the first entries, gives every
  // site the same chance of being left empty. For 900 waters on 1000 sites, 100 stay empty.
  for (int i = sites - 1; i > 0; --i) {
    // The min holds j within 0 to i however the product is rounded.
    const int j = std::min(i, static_cast<int>(uniform.next() * (i + 1)));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
  order.resize(static_cast<std::size_t>(waters));
  std::sort(order.begin(), order.end());
  return order;
}

std::string coordinateFile(const WaterBox& box) {
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "%6d  %d flexible waters in a cubic box\n", box.atoms(), box.waters());
  text += line;
  for (int i = 0; i < box.atoms(); ++i) {
    const Point& p = box.positions[static_cast<std::size_t>(i)];
    // Atom numbers in the file count from 1, the vector from 0. Each bond is listed from both of
    // its ends.
    const int number = i + 1;
    const bool oxygen = i % 3 == 0;
    if (oxygen) {
      std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d%6d%6d\n", number, "OW", p[0], p[1], p[2],
                    kOxygenType, number + 1, number + 2);
    } else {
      // For i = 5 the number is 6 and i % 3 is 2, giving oxygen 4, the first atom of the second
      // molecule.
      const int own_oxygen = number - i % 3;
      std::snprintf(line, sizeof line, "%6d  %-3s%12.6f%12.6f%12.6f%6d%6d\n", number, "HW", p[0], p[1], p[2],
                    kHydrogenType, own_oxygen);
    }
    text += line;
  }
  return text;
}

std::string keyFile(const WaterBox& box) {
  char axis[64];
  std::snprintf(axis, sizeof axis, "A-AXIS %.6f\n", box.edge);
  // The cutoff and seed are literal text here and repeat kCutoff and kSeed, so a change to either
  // constant must be made in this string as well.
  return "PARAMETERS water.prm\n" + std::string(axis) + "CUTOFF 9.0\nRANDOMSEED 20261221\n";
}

std::string parameterFile() {
  char text[2048];
  // The arguments must follow the order of the conversions. Types 1 and 2 are written out in the
  // text and have to agree with kOxygenType and kHydrogenType, which the coordinate file uses. In
  // the angle line the oxygen stands in the middle as the vertex.
  std::snprintf(text, sizeof text,
                "      ##  flexible TIP3P water  ##\n"
                "\n"
                "forcefield              TIP3P-FLEXIBLE\n"
                "vdwtype                 LENNARD-JONES\n"
                "radiusrule              ARITHMETIC\n"
                "radiustype              SIGMA\n"
                "radiussize              DIAMETER\n"
                "epsilonrule             GEOMETRIC\n"
                "dielectric              1.0\n"
                "\n"
                "atom      1    1    OW    \"TIP3P oxygen\"        8    %.3f    2\n"
                "atom      2    2    HW    \"TIP3P hydrogen\"      1     %.3f    1\n"
                "\n"
                "vdw       1    %.5f   %.4f\n"
                "vdw       2    0.0       0.0\n"
                "\n"
                "bond      1    2         %.1f    %.4f\n"
                "\n"
                "angle     2    1    2     %.1f    %.2f\n"
                "\n"
                "charge    1    %.3f\n"
                "charge    2     %.3f\n",
                kOxygenMass, kHydrogenMass, kOxygenSigma, kOxygenEpsilon, kBondForce, kOxygenHydrogen, kAngleForce,
                kHydrogenAngle, kOxygenCharge, kHydrogenCharge);
  return text;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Flushing before the test brings out write errors still hidden by buffering; a file that failed
  // to open is caught here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

WaterBox buildWaterBox(int waters) {
  if (waters < 1) throw std::invalid_argument("a water box needs at least one molecule");
  WaterBox box;
  // 1000 waters give an edge of about 31.05 A, 10 sites per side and a spacing of 3.105 A.
  box.edge = std::cbrt(waters / kWatersPerCubicAngstrom);
  // The cube root of a perfect cube may come out a hair above the integer; without the small
  // subtraction, ceil would then add a whole layer of sites.
  const int per_side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(waters)) - 1e-9));
  const double spacing = box.edge / per_side;
  // Just past a small cube the lattice gets too fine: 9 waters need 3 sites per side on a 6.46 A
  // edge, a spacing of 2.15 A, and are refused.
  if (spacing < kClosestOxygens) throw std::invalid_argument("too few waters to fill a lattice at liquid density");

  const double half_angle = 0.5 * kHydrogenAngle * kPi / 180.0;
  // The hydrogens lie symmetrically about the y axis with the oxygen at zero, h1 at about (0.757,
  // 0.586, 0).
  const Point h1{kOxygenHydrogen * std::sin(half_angle), kOxygenHydrogen * std::cos(half_angle), 0.0};
  const Point h2{-h1[0], h1[1], 0.0};

  Uniform uniform(kSeed);
  box.positions.reserve(3 * static_cast<std::size_t>(waters));
  for (const int site : occupiedSites(per_side * per_side * per_side, waters, uniform)) {
    // Reads the site number as three digits in base per_side: with 10 per side, site 234 is cell
    // (2, 3, 4). The added half puts the oxygen at least 1.3 A from each face, more than the O-H
    // length, so the hydrogens stay inside the box too.
    const Point oxygen{(site / (per_side * per_side) + 0.5) * spacing, (site / per_side % per_side + 0.5) * spacing,
                       (site % per_side + 0.5) * spacing};
    const Rotation r = randomRotation(uniform);
    box.positions.push_back(oxygen);
    box.positions.push_back(turned(r, h1, oxygen));
    box.positions.push_back(turned(r, h2, oxygen));
  }
  return box;
}

// The parameter file's name is fixed whatever base is, because the key file refers to it by that
// name. The directory must already exist.
void writeEngineInput(const WaterBox& box, const std::filesystem::path& dir, std::string_view base) {
  writeFile(dir / (std::string(base) + ".xyz"), coordinateFile(box));
  writeFile(dir / (std::string(base) + ".key"), keyFile(box));
  writeFile(dir / "water.prm", parameterFile());
}

}  // namespace vlt_bench
