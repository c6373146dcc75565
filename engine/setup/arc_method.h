#pragma once
// The arc method: the exposed area of one atom's sphere among the spheres
// of all other atoms, exact by Gauss-Bonnet from the exposed arcs of the
// circles where the spheres meet, the corners where those circles cross
// and the number of closed boundary loops.

#include <functional>
#include <span>
#include <string_view>

namespace vlt::engine {

struct Engine;

// A neighbour whose sphere cuts a circle into the atom's sphere. The
// circle's own frame: e_z along (dx, dy, dz), e_x = (dx dz, dy dz, -b2) /
// (sqrt(b2) d), e_y = (-dy, dx, 0) / sqrt(b2); the point at angle phi
// around the circle lies at R g e_z - r (cos phi e_x + sin phi e_y) from
// the centre.
struct ArcCircle {
  int atom = 0;                   // the neighbour
  double dx = 0, dy = 0, dz = 0;  // direction from the centre, unnormalised
  double b2 = 0;                  // dx^2 + dy^2
  double d = 0;                   // distance
  double g = 0;                   // cosine of the circle's angular radius
  double r = 0;                   // radius of the circle
  double theta = 0;               // angular radius
  double p = 0;                   // d R g
  bool present = true;            // false once found inside a larger circle
  // The exposed part, once known: its angle, and the integrals of cos phi
  // and sin phi over it.
  double arcsum = 0;
  double cos_sum = 0;
  double sin_sum = 0;
};

// The warnings and the fatal text, each naming the routine that runs.
struct ArcMessages {
  std::string_view max_arc;
  std::string_view connectivity;
  std::string_view negative_area;
};

// Sees the circles of the attempt at the atom's own centre once their
// exposed arcs are known; not called for a buried atom or a covered sphere.
using ArcCircles = std::function<void(std::span<const ArcCircle> circles)>;

// radius: one value per atom, 1-based (0.0: the atom takes no part).
// Returns the area of atom ir in square Angstrom. A degenerate arrangement
// is tried once more with the centre nudged off it.
double arcArea(Engine& e, int ir, std::span<const double> radius, const ArcMessages& messages,
               const ArcCircles& first_attempt = {});

}  // namespace vlt::engine
