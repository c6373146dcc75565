/*
 * Computes the area of one atom's sphere that no other sphere covers, exactly rather than by
 * sampling points. Each overlapping neighbour cuts the sphere in a circle; the circles are sorted,
 * those inside others dropped, and the exposed arcs of the rest found. The area then follows from
 * the Gauss-Bonnet theorem: the arcs' lengths weighted by g, the angles at their corners, and 2 pi
 * per closed boundary loop. If the arcs do not close or the area is negative, the work is done
 * once more with the centre shifted slightly. The caller's observer sees only the circles of the
 * first attempt.
 */
#include "engine/setup/arc_method.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string_view>

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"
#include "engine/setup/sorting.h"

namespace vlt::engine {
namespace {

constexpr int kMaxArc = 300;             // MAXARC: neighbours, arcs on a circle, exposed arcs
constexpr double kTolerance = 1e-8;      // distances; also the centre's shift on a retry
constexpr double kSmallestAxis = 1e-16;  // squared xy length of a neighbour's direction
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kFourPi = 4.0 * kPi;

// Rounding can push a cosine just past 1, where acos and asin return no number.
double clamped(double x) { return std::clamp(x, -1.0, 1.0); }

// The part of one circle that another circle's cap covers, as angles
// around the circle.
struct CoveredArc {
  double start = 0;
  double end = 0;
  int by = 0;         // the covering circle
  double corner = 0;  // the angle at which the two circles meet
};

// An exposed arc runs between two crossing points, each coded by the pair
// of circles that meet there.
struct ExposedArc {
  int from = 0;
  int to = 0;
  bool used = false;
};

struct Work {
  int circles = 0;
  std::array<ArcCircle, kMaxArc> circle{};  // position k - 1 holds circle k
  int exposed = 0;
  std::array<ExposedArc, kMaxArc> exposed_arc{};
  double total = 0;  // sum of exposed arc lengths weighted by their circle's g
  double corners = 0;
  int loops = 0;
};

struct Centre {
  double x = 0, y = 0, z = 0;
};

enum class Outcome { finished, retry };

void warn(Engine& e, std::string_view text, int atom) {
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, Record().a(text).i(atom, 6).str());
}

// One attempt at one atom. A retry builds a new object, so its circles, arcs and sums start empty.
class SphereArcs {
 public:
  SphereArcs(Engine& e, int ir, std::span<const double> radius, const ArcMessages& messages, Centre centre,
             const ArcCircles* observer)
      : e_(e),
        ir_(ir),
        radius_(radius),
        messages_(messages),
        centre_(centre),
        observer_(observer),
        big_r_(radius[at(ir)]) {}

  Outcome run(double& area);

 private:
  ArcCircle& circle(int k) { return w_.circle[at(k - 1)]; }
  // The observer pointer doubles as the mark of the first attempt. It is set there even when the
  // function it points to is empty, which is why arcsKnown also tests the function.
  bool mayRetry() const { return observer_ != nullptr; }
  void arcsKnown() const {
    if (observer_ != nullptr && *observer_) (*observer_)(std::span(w_.circle).first(at(w_.circles)));
  }

  bool findNeighbours();
  void sortCircles();
  bool dropContainedCircles();
  void exposeArcs(int k);
  int coverArcs(int k, std::span<CoveredArc> arcs, bool& wrapped);
  void recordExposed(int from, int to);
  Outcome countLoops();

  Engine& e_;
  int ir_;
  std::span<const double> radius_;
  const ArcMessages& messages_;
  Centre centre_;
  const ArcCircles* observer_;  // null on the retry
  double big_r_;
  Work w_;
};

// False when the atom is buried inside another sphere.
bool SphereArcs::findNeighbours() {
  const AtomCoordinates& c = e_.atom_coordinates;
  for (int k = 1; k <= c.count; ++k) {
    const double rk = k == ir_ ? 0.0 : radius_[at(k)];
    // Skips the atom itself and atoms without a radius.
    if (rk == 0.0) continue;
    const double s = big_r_ + rk;
    double dx = c.x[at(k)] - centre_.x;
    double dy = c.y[at(k)] - centre_.y;
    const double dz = c.z[at(k)] - centre_.z;
    // A cheap box test that discards distant atoms before a root is taken.
    if (!(std::abs(dx) < s && std::abs(dy) < s && std::abs(dz) < s)) continue;
    double b2 = dx * dx + dy * dy;
    // A neighbour straight along z has no direction in the xy plane, and coverArcs divides by that
    // length. It is moved aside by 1e-8, whose square is the 1e-16 set here.
    if (b2 < kSmallestAxis) {
      dx = kTolerance;
      dy = 0.0;
      b2 = kSmallestAxis;
    }
    const double d2 = b2 + dz * dz;
    const double d = std::sqrt(d2);
    if (s - d <= kTolerance) continue;
    const double m = big_r_ - rk;
    // One sphere lies within the other. With radii 1 here and 3 there at distance 1.5, m is -2 and
    // this atom is buried. With a positive m the neighbour is the inner one and cuts nothing.
    if (d - std::abs(m) <= kTolerance) {
      if (m <= 0.0) return false;
      continue;
    }
    if (w_.circles == kMaxArc) fatalWith(e_, messages_.max_arc);
    ArcCircle& added = w_.circle[at(w_.circles++)];
    added = ArcCircle{};
    added.atom = k;
    added.dx = dx;
    added.dy = dy;
    added.dz = dz;
    added.b2 = b2;
    added.d = d;
    // The cosine of the half-angle of the covered cap. Two radii of 2 at distance 2 give 4 / 8 =
    // 0.5, a cap of 60 degrees; a negative g means more than half the sphere is covered.
    added.g = (m * s + d2) / (2.0 * big_r_ * d);
  }
  return true;
}

void SphereArcs::sortCircles() {
  const auto n = at(w_.circles);
  std::array<double, kMaxArc> g{};
  std::array<int, kMaxArc> key{};
  for (std::size_t k = 0; k < n; ++k) g[k] = w_.circle[k].g;
  // dropContainedCircles drops only the later circle of a pair, so it needs ascending g, which
  // puts the largest caps first.
  sort_reals_keyed(std::span(g).first(n), std::span(key).first(n));
  // The order is applied from a copy, since moving circles in place would overwrite some not yet
  // moved.
  const std::array<ArcCircle, kMaxArc> unsorted = w_.circle;
  for (std::size_t k = 0; k < n; ++k) w_.circle[k] = unsorted[at(key[k] - 1)];
  const double r2 = big_r_ * big_r_;
  for (std::size_t k = 0; k < n; ++k) {
    ArcCircle& c = w_.circle[k];
    c.r = std::sqrt(r2 - (big_r_ * c.g) * (big_r_ * c.g));
    c.theta = kPi / 2.0 - std::asin(clamped(c.g));
    // A point on the circle, measured from the centre, has this dot product with the neighbour's
    // direction vector; coverArcs uses it to intersect two circles.
    c.p = c.d * big_r_ * c.g;
  }
}

double angleBetween(const ArcCircle& a, const ArcCircle& b) {
  return std::acos(clamped((a.dx * b.dx + a.dy * b.dy + a.dz * b.dz) / (a.d * b.d)));
}

// Drops every circle that lies inside a larger one; false when two caps
// together cover the whole sphere.
bool SphereArcs::dropContainedCircles() {
  for (int k = 1; k <= w_.circles; ++k) {
    for (int l = k + 1; l <= w_.circles; ++l) {
      ArcCircle& ck = circle(k);
      ArcCircle& cl = circle(l);
      // Tested again for each pair, because circle k or l may have been dropped earlier in these
      // loops.
      if (!ck.present || !cl.present) continue;
      const double t = angleBetween(ck, cl);
      if (t >= ck.theta + cl.theta) continue;
      if (t + cl.theta < ck.theta || t <= kTolerance) {
        // The smaller cap lies within the larger, or both share an axis, where the earlier one is
        // at least as large.
        cl.present = false;
      } else if (kTwoPi - t <= ck.theta + cl.theta) {
        return false;
      }
    }
  }
  return true;
}

// The arcs of circle k that the other circles cover, in angles around k.
int SphereArcs::coverArcs(int k, std::span<CoveredArc> arcs, bool& wrapped) {
  const ArcCircle& ck = circle(k);
  const double bk = std::sqrt(ck.b2);
  const double r2 = big_r_ * big_r_;
  int count = 0;
  const auto store = [&](double start, double end, int by, double corner) {
    // Stops at 299 arcs, one short of the array's size. A neighbour may take two places, so this
    // can be reached before 300 circles are.
    if (count + 1 >= kMaxArc) fatalWith(e_, messages_.max_arc);
    arcs[at(count++)] = {start, end, by, corner};
  };
  for (int l = 1; l <= w_.circles; ++l) {
    const ArcCircle& cl = circle(l);
    if (l == k || !cl.present) continue;
    // The neighbour's direction is turned into a frame whose z axis runs through the centre of
    // circle k, so crossings become plain angles around it.
    const double tz = (ck.dx * cl.dx + ck.dy * cl.dy + ck.dz * cl.dz) / ck.d;
    const double tx = ck.dz * (ck.dx * cl.dx + ck.dy * cl.dy) / (bk * ck.d) - bk * cl.dz / ck.d;
    const double ty = (ck.dx * cl.dy - ck.dy * cl.dx) / bk;
    if (std::acos(clamped(tz / cl.d)) >= cl.theta + ck.theta) continue;
    const double t2 = tx * tx + ty * ty;
    const double q = big_r_ * ck.g * tz - cl.p;
    // The floor keeps the root real and above zero when the circles barely touch.
    const double root = std::sqrt(std::max(t2 * ck.r * ck.r - q * q, kTolerance));
    const double c = 1.0 / (t2 * ck.r);
    double a1 = std::acos(clamped((root * ty + q * tx) * c));
    if (q * ty - root * tx < 0.0) a1 = kTwoPi - a1;
    double a2 = std::acos(clamped((q * tx - root * ty) * c));
    if (root * tx + q * ty < 0.0) a2 = kTwoPi - a2;
    const double meet = (tz * r2 - cl.p * big_r_ * ck.g) / (cl.d * cl.r * ck.r);
    const double corner = std::abs(meet) < 1.0 ? -std::acos(meet) : meet >= 1.0 ? 0.0 : -kPi;
    // The exposed part runs from a1 up to a2. With a1 = 1 and a2 = 5 the cover spans angle 0 and
    // is stored as 0 to 1 and 5 to 2 pi; with the values swapped it is the single piece 1 to 5.
    if (a1 <= a2) {
      store(0.0, a1, l, corner);
      store(a2, kTwoPi, l, corner);
      wrapped = true;
    } else {
      store(a2, a1, l, corner);
    }
  }
  return count;
}

void SphereArcs::recordExposed(int from, int to) {
  if (w_.exposed + 1 >= kMaxArc) fatalWith(e_, messages_.max_arc);
  w_.exposed_arc[at(w_.exposed++)] = {from, to, false};
}

// Adds the exposed angle from a to b around circle c.
void expose(ArcCircle& c, double a, double b) {
  c.arcsum += b - a;
  c.cos_sum += std::sin(b) - std::sin(a);
  c.sin_sum += std::cos(a) - std::cos(b);
}

// The exposed part of circle k, recording its exposed arcs and the corners
// where they begin.
void SphereArcs::exposeArcs(int k) {
  ArcCircle& ck = circle(k);
  std::array<CoveredArc, kMaxArc> arcs{};
  bool wrapped = false;
  const int count = coverArcs(k, arcs, wrapped);
  // Nothing crosses this circle, so all of it is exposed and it forms a loop by itself, without
  // corners.
  if (count == 0) {
    ++w_.loops;
    ck.arcsum = kTwoPi;
    return;
  }
  const auto n = at(count);
  std::array<double, kMaxArc> start{};
  std::array<int, kMaxArc> key{};
  for (std::size_t j = 0; j < n; ++j) start[j] = arcs[j].start;
  sort_reals_keyed(std::span(start).first(n), std::span(key).first(n));
  std::array<CoveredArc, kMaxArc> sorted{};
  for (std::size_t j = 0; j < n; ++j) sorted[j] = arcs[at(key[j] - 1)];

  expose(ck, 0.0, sorted[0].start);
  std::size_t current = 0;
  double te = sorted[0].end;
  // te is the furthest angle covered so far and current the arc that reaches it. Covers 0.5 to 2,
  // 1 to 1.5 and 3 to 4 leave 0 to 0.5, 2 to 3 and 4 to 2 pi exposed.
  for (std::size_t j = 1; j < n; ++j) {
    if (te < sorted[j].start) {
      expose(ck, te, sorted[j].start);
      w_.corners += sorted[current].corner;
      // Circle 2 ending its cover on circle 5 gives 2 * 300 + 5 = 605. The arc on circle 2 that
      // stops there has the same code as its end, which lets countLoops join them.
      recordExposed(sorted[current].by * kMaxArc + k, k * kMaxArc + sorted[j].by);
    }
    if (sorted[j].end >= te) {
      te = sorted[j].end;
      current = j;
    }
  }
  expose(ck, te, kTwoPi);
  // With no cover across angle 0, the gap after the last arc and the one before the first are a
  // single exposed arc, recorded here once.
  if (!wrapped) {
    recordExposed(sorted[current].by * kMaxArc + k, k * kMaxArc + sorted[0].by);
    w_.corners += sorted[current].corner;
  }
}

// Follows the exposed arcs from end to start into closed boundary loops.
Outcome SphereArcs::countLoops() {
  const std::span<ExposedArc> arcs = std::span(w_.exposed_arc).first(at(w_.exposed));
  for (std::size_t first = 0; first < arcs.size(); ++first) {
    if (arcs[first].used) continue;
    arcs[first].used = true;
    std::size_t current = first;
    for (;;) {
      if (arcs[current].to == arcs[first].from) {
        ++w_.loops;
        break;
      }
      const auto next = std::find_if(arcs.begin(), arcs.end(), [&](const ExposedArc& arc) {
        return !arc.used && arc.from == arcs[current].to;
      });
      // No unused arc begins where this one ends. The loop is counted all the same, then the first
      // attempt is given up or the second one warns.
      if (next == arcs.end()) {
        ++w_.loops;
        if (mayRetry()) return Outcome::retry;
        warn(e_, messages_.connectivity, ir_);
        break;
      }
      next->used = true;
      current = static_cast<std::size_t>(next - arcs.begin());
    }
  }
  return Outcome::finished;
}

Outcome SphereArcs::run(double& area) {
  area = 0.0;
  if (big_r_ == 0.0) return Outcome::finished;
  const double r2 = big_r_ * big_r_;
  if (!findNeighbours()) return Outcome::finished;
  if (w_.circles == 0) {
    area = kFourPi * r2;
    // The observer is called here with an empty list of circles; for a buried atom it is not
    // called at all.
    arcsKnown();
    return Outcome::finished;
  }
  if (w_.circles == 1) {
    // The whole sphere less one cap: g = 0.5 leaves 3 pi times the squared radius.
    area = std::fmod(kTwoPi * (1.0 + w_.circle[0].g), kFourPi) * r2;
    w_.circle[0].arcsum = kTwoPi;
    arcsKnown();
    return Outcome::finished;
  }
  sortCircles();
  if (!dropContainedCircles()) return Outcome::finished;
  for (int k = 1; k <= w_.circles; ++k) {
    if (!circle(k).present) continue;
    exposeArcs(k);
    w_.total += circle(k).arcsum * circle(k).g;
  }
  // Must come after all circles have their sums and before the loops are counted, so the observer
  // is served even when this attempt ends in a retry.
  arcsKnown();
  if (w_.total == 0.0) return Outcome::finished;
  if (countLoops() == Outcome::retry) return Outcome::retry;
  // The loops can add whole spheres too many, which fmod removes. Two separate circles with g =
  // 0.5 give 4 pi + 2 pi = 6 pi, reduced to 2 pi: the sphere less two caps of pi each.
  area = std::fmod(w_.loops * kTwoPi + w_.corners + w_.total, kFourPi) * r2;
  if (area < 0.0) {
    if (mayRetry()) return Outcome::retry;
    warn(e_, messages_.negative_area, ir_);
  }
  return Outcome::finished;
}

}  // namespace

double arcArea(Engine& e, int ir, std::span<const double> radius, const ArcMessages& messages,
               const ArcCircles& first_attempt) {
  const AtomCoordinates& c = e.atom_coordinates;
  Centre centre{c.x[at(ir)], c.y[at(ir)], c.z[at(ir)]};
  double area = 0.0;
  if (SphereArcs(e, ir, radius, messages, centre, &first_attempt).run(area) == Outcome::finished) return area;
  // The small shift along all three axes breaks exact symmetry, such as several circles meeting in
  // one point.
  centre.x += kTolerance;
  centre.y += kTolerance;
  centre.z += kTolerance;
  // Without an observer this attempt cannot ask for another, so its outcome needs no test.
  SphereArcs(e, ir, radius, messages, centre, nullptr).run(area);
  return area;
}

}  // namespace vlt::engine
