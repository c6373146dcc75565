/*
 * Builds point-charge molecules for a solver benchmark. The larger one starts as the lattice
 * points nearest the origin; each point is then jittered and given a radius and a signed charge
 * from one seeded generator. Two corrections follow once all atoms exist, since both need totals
 * over the whole molecule: an equal charge shift and a move of the bounding box to the origin.
 */
#include "bench/synthetic_protein.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <tuple>

namespace vlt_bench {
namespace {

constexpr double kVolumePerAtom = 10.0;  // A^3
// The lattice spacing is the cube root of 10, about 2.154 A, so two neighbours jittered towards
// each other still stay at least 2.154 - 0.6 = 1.55 A apart.
constexpr double kJitter = 0.3;          // A, each way on each axis

struct LatticePoint {
  double x, y, z;
  double distance() const { return std::sqrt(x * x + y * y + z * z); }
};

// The atoms lattice points nearest the origin: a ball, whatever the count.
std::vector<LatticePoint> ballOfPoints(int atoms) {
  const double spacing = std::cbrt(kVolumePerAtom);
  // Radius of a sphere with the volume of all atoms. For 1000 atoms it is about 13.4 A, or 6.2
  // spacings, so reach is 7 + 2 = 9 and the cube offers 19^3 = 6859 candidates. The margin of two
  // layers keeps the ball from being clipped by the cube's faces.
  const double radius = std::cbrt(3.0 * kVolumePerAtom * atoms / (4.0 * M_PI));
  const int reach = static_cast<int>(std::ceil(radius / spacing)) + 2;
  std::vector<LatticePoint> points;
  for (int i = -reach; i <= reach; ++i)
    for (int j = -reach; j <= reach; ++j)
      for (int k = -reach; k <= reach; ++k) points.push_back({i * spacing, j * spacing, k * spacing});
  // Ties in distance are broken by position, so the ball never depends on
  // the sort's handling of equal keys.
  std::sort(points.begin(), points.end(), [](const LatticePoint& a, const LatticePoint& b) {
    const double da = a.distance();
    const double db = b.distance();
    if (da != db) return da < db;
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  });
  // Cuts the sorted candidates down to the nearest ones; the cube must hold at least this many, or
  // resize would pad with points at the origin.
  points.resize(static_cast<std::size_t>(atoms));
  return points;
}

void centreBox(std::vector<PbAtom>& atoms) {
  float low[3] = {1e30F, 1e30F, 1e30F};
  float high[3] = {-1e30F, -1e30F, -1e30F};
  for (const PbAtom& a : atoms) {
    const float c[3] = {a.x, a.y, a.z};
    // The box encloses the spheres, not just the atom centres, so a large atom at the edge moves
    // the centre.
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], c[axis] - a.radius);
      high[axis] = std::max(high[axis], c[axis] + a.radius);
    }
  }
  for (PbAtom& a : atoms) {
    a.x -= 0.5F * (low[0] + high[0]);
    a.y -= 0.5F * (low[1] + high[1]);
    a.z -= 0.5F * (low[2] + high[2]);
  }
}

}  // namespace

std::vector<PbAtom> bornIon() { return {PbAtom{0.0F, 0.0F, 0.0F, 2.0F, 1.0F}}; }

std::vector<PbAtom> syntheticProtein(int atoms, float net_charge, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-kJitter, kJitter);
  std::uniform_real_distribution<float> radius(1.5F, 1.9F);
  std::uniform_real_distribution<float> magnitude(0.2F, 0.5F);
  std::bernoulli_distribution positive(0.5);
  std::vector<PbAtom> molecule;
  for (const LatticePoint& p : ballOfPoints(atoms)) {
    PbAtom a;
    // The order of the draws (x, y, z, radius, sign, magnitude) is part of what a seed means:
    // reordering them gives another molecule.
    a.x = static_cast<float>(p.x + jitter(random));
    a.y = static_cast<float>(p.y + jitter(random));
    a.z = static_cast<float>(p.z + jitter(random));
    a.radius = radius(random);
    a.charge = positive(random) ? magnitude(random) : -magnitude(random);
    molecule.push_back(a);
  }
  // Spreads the missing charge evenly. With 1000 atoms summing to +12 and a target of +2, each
  // charge moves by -0.01, so single charges can end slightly outside the drawn range.
  const float shift = (net_charge - netCharge(molecule)) / static_cast<float>(atoms);
  for (PbAtom& a : molecule) a.charge += shift;
  centreBox(molecule);
  return molecule;
}

float netCharge(const std::vector<PbAtom>& atoms) {
  return std::accumulate(atoms.begin(), atoms.end(), 0.0F,
                         [](float sum, const PbAtom& a) { return sum + a.charge; });
}

}  // namespace vlt_bench
