/*
 * Sets up the periodic box from the key lines. unitcell clears the box, lets each key line set its
 * field, and fills in missing edges and angles only when some edge was given. The shape flags
 * follow from the completed angles, and the octahedron request is checked against them before the
 * reference lengths and volume are taken.
 */
#include "engine/setup/unit_cell.h"

#include <algorithm>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

void readValue(std::string_view rest, double& field) {
  double value = field;
  // The field changes only on a successful read, so an unreadable number keeps the value from an
  // earlier line.
  if (FreeFormat(rest).read(value)) field = value;
}

void clearCell(PeriodicBox& box) {
  box.use_box = 0;
  box.use_image = 0;
  box.use_replica = 0;
  box.length = {0.0, 0.0, 0.0};
  box.angle = {0.0, 0.0, 0.0};
  box.orthogonal = box.monoclinic = box.triclinic = box.octahedron = 0;
  box.space_group.clear();
}

void applyCellKeyword(PeriodicBox& box, const FixedText<kKeyLineLength>& line) {
  const KeywordLine keyword(line);
  const std::string_view rest = keyword.rest;
  const auto is = [&keyword](std::string_view name) { return keyword.is(name); };
  if (is("A-AXIS ")) {
    readValue(rest, box.length[0]);
  } else if (is("B-AXIS ")) {
    readValue(rest, box.length[1]);
  } else if (is("C-AXIS ")) {
    readValue(rest, box.length[2]);
  } else if (is("ALPHA ")) {
    readValue(rest, box.angle[0]);
  } else if (is("BETA ")) {
    readValue(rest, box.angle[1]);
  } else if (is("GAMMA ")) {
    readValue(rest, box.angle[2]);
  } else if (is("OCTAHEDRON ")) {
    box.octahedron = 1;
  } else if (is("SPACEGROUP ")) {
    // getword moves its position, so it gets a copy. It takes no word that runs to the end of its
    // text, hence the full-width line.
    int next = keyword.next;
    getword(line.view(), box.space_group.chars, next);
  }
}

void completeCell(PeriodicBox& box) {
  auto& [a, b, c] = box.length;
  // Zero means not given. B-AXIS 30 alone yields 30, 30, 30; A-AXIS 20 with C-AXIS 50 yields 20,
  // 20, 50.
  if (a == 0.0) a = std::max({a, b, c});
  if (b == 0.0) b = a;
  if (c == 0.0) c = a;
  for (double& angle : box.angle) {
    if (angle == 0.0) angle = 90.0;
  }
  const auto& [alpha, beta, gamma] = box.angle;
  if (alpha == 90.0 && beta == 90.0 && gamma == 90.0) {
    box.orthogonal = 1;
  } else if (alpha == 90.0 && gamma == 90.0) {
    box.monoclinic = 1;
  } else {
    box.triclinic = 1;
  }
}

void checkOctahedron(Engine& e) {
  PeriodicBox& box = e.periodic_box;
  const auto& [a, b, c] = box.length;
  if (a == b && b == c && box.orthogonal == 1) {
    // The shape flags exclude one another, so an accepted octahedron gives up the orthogonal flag
    // of its cube.
    box.orthogonal = 0;
    return;
  }
  box.octahedron = 0;
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, " UNITCELL  --  Truncated Octahedron Incompatible with Defined Cell");
}

}  // namespace

void unitcell(Engine& e) {
  PeriodicBox& box = e.periodic_box;
  clearCell(box);
  for (int i = 1; i <= e.key_lines.count; ++i) {
    applyCellKeyword(box, e.key_lines.lines[static_cast<std::size_t>(i)]);
  }
  if (std::max({box.length[0], box.length[1], box.length[2]}) != 0.0) {
    box.use_box = 1;
    box.use_image = 1;
    completeCell(box);
  }
  if (box.octahedron == 1) checkOctahedron(e);
  box.reference_length = box.length;
  box.reference_volume = box.length[0] * box.length[1] * box.length[2];
  // A truncated octahedron fills half its cube: edge 40 gives 64000, halved to 32000. This needs
  // the flag as checkOctahedron left it.
  if (box.octahedron == 1) box.reference_volume *= 0.5;
}

}  // namespace vlt::engine
