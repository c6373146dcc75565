/*
 * Runs the arc method for one atom with the SURFATOM message texts and stores the area through the
 * reference argument, without asking for the circles.
 */
#include "engine/setup/atom_surface.h"

#include <span>

#include "engine/setup/arc_method.h"

namespace vlt::engine {
namespace {

constexpr ArcMessages kMessages = {
    " SURFATOM  --  Increase the Value of MAXARC",
    " SURFATOM  --  Connectivity Error at Atom",
    " SURFATOM  --  Negative Area at Atom",
};

}  // namespace

void surfatom(Engine& e, int ir, double& area, std::span<const double> radius) {
  area = arcArea(e, ir, radius, kMessages);
}

}  // namespace vlt::engine
