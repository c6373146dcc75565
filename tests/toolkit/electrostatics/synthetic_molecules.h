#pragma once
// Small organic-like molecules built from a seed: a branched chain of C, N
// and O at bond length, hydrogens filling each heavy atom's valence, partial
// charges of the usual signs and sizes, neutral to rounding. A seed gives
// the same molecule wherever it runs: the generator is our own integer one,
// not a library distribution.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/toolkit/electrostatics/qel_run_fixture.h"

namespace qel_testing {

class SyntheticMolecule {
 public:
  // About heavy_atoms heavy atoms and roughly as many hydrogens again.
  static std::vector<test_atom> build(std::uint32_t seed, int heavy_atoms) {
    SyntheticMolecule m(seed);
    m.grow_chain(heavy_atoms);
    m.add_hydrogens();
    m.assign_charges();
    m.centre();
    return m.atoms_;
  }

 private:
  enum Element { kCarbon, kNitrogen, kOxygen, kHydrogen };
  struct Site {
    Element element;
    float xyz[3];
    int parent;  // bonded heavy atom, -1 for the first
    int bonds = 0;
  };

  explicit SyntheticMolecule(std::uint32_t seed) : state_(seed * 2654435761U + 12345U) {}

  // A linear congruential generator; its top 24 bits give [0, 1).
  double uniform() {
    state_ = state_ * 1664525U + 1013904223U;
    return static_cast<double>(state_ >> 8) / 16777216.0;
  }

  static int valence(Element e) { return e == kCarbon ? 4 : e == kNitrogen ? 3 : e == kOxygen ? 2 : 1; }
  // The radii the engine's term gives these elements.
  static float radius(Element e) {
    return e == kCarbon ? 1.7F : e == kNitrogen ? 1.65F : e == kOxygen ? 1.6F : 1.2F;
  }

  static double distance2(const float a[3], const double b[3]) {
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return s;
  }

  // The closest approach of a candidate position to every site but one.
  double clearance(const double p[3], int except) const {
    double nearest = 1e30;
    for (std::size_t s = 0; s < sites_.size(); ++s)
      if (static_cast<int>(s) != except) nearest = std::min(nearest, distance2(sites_[s].xyz, p));
    return std::sqrt(nearest);
  }

  // A random direction on the unit sphere.
  void direction(double d[3]) {
    const double z = 2.0 * uniform() - 1.0;
    const double phi = 6.283185307179586 * uniform();
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    d[0] = r * std::cos(phi);
    d[1] = r * std::sin(phi);
    d[2] = z;
  }

  // One of several random placements at bond length from the parent that
  // keeps at least minimum from every other site: for a heavy atom the one
  // nearest the middle of the molecule so far (a compact, globular shape),
  // for a hydrogen the one furthest from everything (pointing outwards).
  bool place(int parent, double length, double minimum, bool compact, double out[3]) {
    double middle[3] = {0.0, 0.0, 0.0};
    for (const Site& s : sites_)
      for (int k = 0; k < 3; ++k) middle[k] += s.xyz[k] / static_cast<double>(sites_.size());
    double best = -1.0;
    for (int attempt = 0; attempt < 40; ++attempt) {
      double d[3];
      direction(d);
      double p[3];
      for (int k = 0; k < 3; ++k) p[k] = sites_[static_cast<std::size_t>(parent)].xyz[k] + length * d[k];
      const double c = clearance(p, parent);
      if (c < minimum) continue;
      double centre_distance = 0.0;
      for (int k = 0; k < 3; ++k) centre_distance += (p[k] - middle[k]) * (p[k] - middle[k]);
      const double score = compact ? 1.0 / (1.0 + centre_distance) : c;
      if (score > best) {
        best = score;
        std::copy(p, p + 3, out);
      }
    }
    return best >= 0.0;
  }

  void add_site(Element e, const double p[3], int parent) {
    Site s{e, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])}, parent};
    if (parent >= 0) {
      ++sites_[static_cast<std::size_t>(parent)].bonds;
      s.bonds = 1;
    }
    sites_.push_back(s);
  }

  Element heavy_element() {
    const double u = uniform();
    return u < 0.7 ? kCarbon : u < 0.85 ? kNitrogen : kOxygen;
  }

  // Each new heavy atom hangs on a random earlier one that keeps a valence
  // free besides, for a hydrogen at least.
  void grow_chain(int heavy_atoms) {
    const double origin[3] = {0.0, 0.0, 0.0};
    add_site(kCarbon, origin, -1);
    for (int n = 1; n < heavy_atoms; ++n) {
      for (int attempt = 0; attempt < 20; ++attempt) {
        const int parent = static_cast<int>(uniform() * static_cast<double>(sites_.size()));
        const Site& p = sites_[static_cast<std::size_t>(parent)];
        if (p.bonds >= valence(p.element) - 1 && n > 1) continue;
        double xyz[3];
        if (!place(parent, 1.5, 2.4, true, xyz)) continue;
        add_site(heavy_element(), xyz, parent);
        break;
      }
    }
  }

  void add_hydrogens() {
    const std::size_t heavy = sites_.size();
    for (std::size_t s = 0; s < heavy; ++s) {
      while (sites_[s].bonds < valence(sites_[s].element)) {
        double xyz[3];
        if (!place(static_cast<int>(s), 1.05, 1.6, false, xyz)) break;
        add_site(kHydrogen, xyz, static_cast<int>(s));
      }
    }
  }

  // O -0.55, N -0.45, C +0.1, H +0.1 on carbon and +0.35 on N or O; carbons
  // bonded to N or O carry +0.2 more per such bond. What is left over is
  // spread over the carbons, so the total is 0 to float rounding.
  void assign_charges() {
    std::vector<double> q(sites_.size(), 0.0);
    for (std::size_t s = 0; s < sites_.size(); ++s) {
      const Site& site = sites_[s];
      switch (site.element) {
        case kOxygen: q[s] = -0.55; break;
        case kNitrogen: q[s] = -0.45; break;
        case kCarbon: q[s] = 0.1; break;
        case kHydrogen:
          q[s] = sites_[static_cast<std::size_t>(site.parent)].element == kCarbon ? 0.1 : 0.35;
          break;
      }
      if (site.parent >= 0 && site.element != kHydrogen) {
        const Element a = site.element;
        const Element b = sites_[static_cast<std::size_t>(site.parent)].element;
        if (a == kCarbon && b != kCarbon) q[s] += 0.2;
        if (b == kCarbon && a != kCarbon) q[static_cast<std::size_t>(site.parent)] += 0.2;
      }
    }
    double total = 0.0;
    int carbons = 0;
    for (std::size_t s = 0; s < sites_.size(); ++s) {
      total += q[s];
      if (sites_[s].element == kCarbon) ++carbons;
    }
    for (std::size_t s = 0; s < sites_.size(); ++s)
      if (sites_[s].element == kCarbon) q[s] -= total / carbons;
    for (std::size_t s = 0; s < sites_.size(); ++s) {
      const Site& site = sites_[s];
      atoms_.push_back({site.xyz[0], site.xyz[1], site.xyz[2], radius(site.element), static_cast<float>(q[s])});
    }
  }

  // The middle of the spheres' bounding box at the origin.
  void centre() {
    for (int k = 0; k < 3; ++k) {
      float low = 1e30F;
      float high = -1e30F;
      for (const test_atom& a : atoms_) {
        const float c = k == 0 ? a.x : k == 1 ? a.y : a.z;
        low = std::min(low, c - a.radius);
        high = std::max(high, c + a.radius);
      }
      const float mid = 0.5F * (low + high);
      for (test_atom& a : atoms_) (k == 0 ? a.x : k == 1 ? a.y : a.z) -= mid;
    }
  }

  std::uint32_t state_;
  std::vector<Site> sites_;
  std::vector<test_atom> atoms_;
};

}  // namespace qel_testing
