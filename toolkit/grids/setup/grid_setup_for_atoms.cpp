/*
 * Works out centre, spacing and node counts for a grid around atoms on a scratch layout, and
 * writes the grid, the record and the level count only once that layout has passed its checks.
 * Control runs in a fixed order: a missing centre is computed, a missing spacing or set of counts
 * is derived, the result is checked, rounded for multigrid and checked again. The centre comes
 * first because the atom-based cases either replace a computed centre or stretch the box about a
 * given one. The flags left in the record make a later call keep the centre and box already found.
 */
#include "toolkit/grids/setup/grid_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "setup_grid_for_atoms";
constexpr int kExitNoAtomRadius = 1;

// The extremes of coordinate -/+ radius; the starting values give a centre
// of 0 when no atom is taken into account.
struct measured_box {
  float low[3] = {1e6F, 1e6F, 1e6F};
  float high[3] = {-1e6F, -1e6F, -1e6F};
  bool any = false;

  float midpoint(int axis) const { return (low[axis] + high[axis]) * 0.5F; }
};

// Borrowed arrays: radii[n] belongs to atoms[n], so both must hold count entries.
struct atom_set {
  const pdb_atom_record* atoms = nullptr;
  const float* radii = nullptr;
  int count = 0;
};

// Atoms at x = 1 and 5 with radii 1.5 and 2 give low -0.5 and high 7, so the midpoint is 3.25 and
// not the mean position 3. The result is meaningful as a box only when any is true.
measured_box measure(const atom_set& set, bool include_zero_radius) {
  measured_box box;
  for (int n = 0; n < set.count; ++n) {
    const float r = set.radii[n];
    if (r == 0.0F && !include_zero_radius) continue;
    box.any = true;
    const float position[3] = {set.atoms[n].x, set.atoms[n].y, set.atoms[n].z};
    for (int axis = 0; axis < 3; ++axis) {
      box.low[axis] = std::min(box.low[axis], position[axis] - r);
      box.high[axis] = std::max(box.high[axis], position[axis] + r);
    }
  }
  return box;
}

// The layout being worked out; nothing reaches the grid or the record
// until it is known to be usable.
struct layout {
  float centre[3] = {0.0F, 0.0F, 0.0F};
  // Set by choose_centre alone. It lets the atom-based cases move the centre to their own
  // measurement, and decides whether the centre is copied back to the grid.
  bool centre_computed = false;
  float spacing = 0.0F;
  // Kept in 64 bits so that a count too large for the grid's 32-bit fields is seen and refused
  // rather than wrapped.
  std::int64_t counts[3] = {0, 0, 0};
  std::int32_t centre_given = 0;
  std::int32_t box_done = 0;
  int levels = 0;
};

struct setup_call {
  int handle = 0;
  const grid_setup_record& record;
  const plain_grid& grid;
  atom_set atoms;
  float probe_radius = 0.0F;
  bool accessible = false;  // the accessible-surface model adds a second probe margin
};

// A prefix test, so longer names that begin with "accessible" match too; a null name counts as not
// accessible.
bool accessible_model(const char* name) { return name != nullptr && std::strncmp(name, "accessible", 10) == 0; }

// Gives a first centre that may not be final: spacing_from_dimensions and counts_from_atoms
// replace it with the midpoint of a box measured without zero-radius atoms. In the other cases it
// stands.
void choose_centre(const setup_call& call, bool include_zero_radius, layout& out) {
  vq_printf(call.handle, "calculating center of grid\n");
  const measured_box box = measure(call.atoms, include_zero_radius);
  if (!box.any) vq_printf(call.handle, "WARNING! no atoms had non-zero radius. center set to zero\n");
  for (int axis = 0; axis < 3; ++axis) out.centre[axis] = box.midpoint(axis);
  out.centre_computed = true;
  out.centre_given = 1;
}

// A length over a number of steps; no steps make no spacing (infinite, and
// refused later) rather than a division by zero or a negative spacing.
float per_step(float length, std::int64_t steps) {
  // Infinity wins the std::max over the three axes, so a single axis without steps is enough to
  // have the layout refused.
  if (steps <= 0) return std::numeric_limits<float>::infinity();
  return length / static_cast<float>(steps);
}

void print_spacing(const setup_call& call, float spacing) {
  vq_printf(call.handle, "grid spacing set to: %f\n", static_cast<double>(spacing));
}

// n nodes span n - 1 steps, so 65 nodes over 32 Angstrom give a spacing of 0.5. Axes that disagree
// only cause a message; x and z are each compared with y, so it can appear twice.
void spacing_from_dimensions_and_extents(const setup_call& call, layout& out) {
  vq_printf(call.handle, "We have grid dimensions and grid extents, but no grid spacing\n");
  float candidate[3];
  for (int axis = 0; axis < 3; ++axis) {
    candidate[axis] = per_step(call.record.extents[axis], out.counts[axis] - 1);
  }
  if (std::fabs(candidate[0] - candidate[1]) > 0.0001F) {
    vq_printf(call.handle, "grid dimensions inconsistent with volume specifications!!\n");
  }
  if (std::fabs(candidate[2] - candidate[1]) > 0.0001F) {
    vq_printf(call.handle, "grid dimensions inconsistent with volume specifications!!\n");
  }
  // The largest candidate is taken so that the given counts cover the wanted extent on the other
  // axes as well.
  out.spacing = std::max({candidate[0], candidate[1], candidate[2]});
  print_spacing(call, out.spacing);
}

// Leaves zero-radius atoms out whatever include_zero_radius says. With no atom left the box would
// still be inverted, low 1e6 and high -1e6, and could give no scale, so the process ends here.
measured_box measure_for_box(const setup_call& call, const char* first_line, const char* second_line) {
  const measured_box box = measure(call.atoms, false);
  if (!box.any) {
    vq_printf(call.handle, "%s", first_line);
    if (second_line != nullptr) vq_printf(call.handle, "%s", second_line);
    fatal_end(kExitNoAtomRadius);
  }
  return box;
}

void spacing_from_dimensions(const setup_call& call, layout& out) {
  vq_printf(call.handle, "We have grid dimensions no grid spacing AND no grid extent\n");
  const measured_box box =
      measure_for_box(call, "FATAL WARNING! no atoms had non-zero radius AND not clue as to the scale!!\n", nullptr);
  // The total for both sides: with a probe of 1.4 it is 2.8, or 5.6 for the accessible model. The
  // widening in counts_from_atoms is the same margin for one side.
  const float probe_margin = (call.accessible ? 4.0F : 2.0F) * call.probe_radius;
  float candidate[3];
  for (int axis = 0; axis < 3; ++axis) {
    if (out.centre_computed) out.centre[axis] = box.midpoint(axis);
    const float span = (box.high[axis] - box.low[axis]) + probe_margin + 2.0F * call.record.buffer_distances[axis];
    // Steps left for the atoms once the buffer nodes are set aside: 65 nodes with 2 buffer points
    // on each side leave 65 - 5 = 60. Buffers that use up the nodes give zero or less, which
    // per_step turns into infinity.
    const std::int64_t free_nodes = out.counts[axis] - (2 * std::int64_t{call.record.buffer_points[axis]} + 1);
    candidate[axis] = per_step(span, free_nodes);
  }
  out.spacing = std::max({candidate[0], candidate[1], candidate[2]});
  print_spacing(call, out.spacing);
}

// Widens a valid result to 64 bits, so that adding buffer nodes to it cannot overflow 32 bits.
std::optional<std::int64_t> truncated(float value) {
  const auto cut = checked_truncation(value);
  if (!cut) return std::nullopt;
  return std::int64_t{*cut};
}

// 32 Angstrom at 0.5 gives 64 steps and 65 nodes. A fraction is cut off: 10 at 0.3 gives 33 steps
// and 34 nodes, spanning 9.9 before the multigrid rounding.
bool counts_from_extents(const setup_call& call, layout& out) {
  vq_printf(call.handle, "We have grid spacing and box size but not dimensions\n");
  // Written as a negated comparison so that NaN fails along with zero and negative values, before
  // anything is divided by it.
  if (!(out.spacing > 0.0F)) return false;
  for (int axis = 0; axis < 3; ++axis) {
    const auto steps = truncated(call.record.extents[axis] / out.spacing);
    if (!steps) return false;
    out.counts[axis] = *steps + 1;
  }
  return true;
}

bool counts_from_atoms(const setup_call& call, bool centre_given_on_entry, layout& out) {
  vq_printf(call.handle, "We have grid spacing, but not box extents \n");
  measured_box box = measure_for_box(
      call, "FATAL WARNING!\n",
      "there are no non-zero radii atoms. these where needed to determine the box extents!\n");
  if (!(out.spacing > 0.0F)) return false;
  const float widening = (call.accessible ? 2.0F : 1.0F) * call.probe_radius;
  for (int axis = 0; axis < 3; ++axis) {
    if (out.centre_computed) out.centre[axis] = box.midpoint(axis);
    float low = box.low[axis] - widening;
    float high = box.high[axis] + widening;
    // The flag from entry is needed here, because choose_centre has already set out.centre_given
    // to 1 for a computed centre.
    if (centre_given_on_entry) {
      // Symmetric about the given centre, so that it stays the grid's middle.
      const float c = out.centre[axis];
      // The farther side sets the half-width: with the centre at 0, low -3 and high 5, low becomes
      // -5 and the box grows from 8 to 10.
      if (c - low >= high - c) {
        high = 2.0F * c - low;
      } else {
        low = 2.0F * c - high;
      }
    }
    const auto steps = truncated(((high - low) + 2.0F * call.record.buffer_distances[axis]) / out.spacing);
    if (!steps) return false;
    // One of the two extra nodes closes the last step, the other makes up for the truncation. A
    // length of 10.3 at spacing 0.5 gives 20 steps and 22 nodes, which span 10.5.
    out.counts[axis] = 2 * std::int64_t{call.record.buffer_points[axis]} + *steps + 2;
  }
  return true;
}

// Exactly one case applies; false when its arithmetic gave no count.
bool lay_out_box(const setup_call& call, bool centre_given_on_entry, layout& out) {
  const grid_setup_record& r = call.record;
  // Reaches the record only if the whole layout is accepted, so a refused call can be repeated
  // with other settings.
  out.box_done = 1;
  if (r.dimensions_given != 0 && r.spacing_given == 0) {
    if (r.extents_given != 0) {
      spacing_from_dimensions_and_extents(call, out);
    } else {
      spacing_from_dimensions(call, out);
    }
    return true;
  }
  // Nothing is derived here: the spacing and counts already in the grid go on to the checks, and a
  // spacing still at zero is refused there.
  if (r.dimensions_given != 0 || r.spacing_given == 0) return true;  // both given, or neither
  if (r.extents_given != 0) return counts_from_extents(call, out);
  return counts_from_atoms(call, centre_given_on_entry, out);
}

// The running product is tested before each multiplication, since three counts near 2^31 would
// together overflow 64 bits.
bool counts_usable(const layout& out) {
  std::int64_t product = 1;
  for (const std::int64_t n : out.counts) {
    if (n < 1 || n > std::numeric_limits<std::int32_t>::max()) return false;
    if (product > kMaxGridNodes) return false;
    product *= n;
  }
  return product <= kMaxGridNodes;
}

// The longest axis decides for all three, and the limits are strict: 80 nodes give 4 levels, 81
// give 5.
int multigrid_levels(const std::int64_t* counts) {
  const std::int64_t largest = std::max({counts[0], counts[1], counts[2]});
  if (largest > 80) return 5;
  if (largest > 40) return 4;
  if (largest > 20) return 3;
  return 2;
}

// n - 1 rounded up to a multiple of 2^(levels - 1), so that every level
// halves the grid onto nodes of the finer one.
void round_for_multigrid(const setup_call& call, layout& out) {
  // The casts to int rely on counts_usable having passed before this call.
  vq_printf(call.handle, "grid dimensions before mgrid adjustment= %d %d %d\n", static_cast<int>(out.counts[0]),
            static_cast<int>(out.counts[1]), static_cast<int>(out.counts[2]));
  out.levels = multigrid_levels(out.counts);
  vq_printf(call.handle, "set for %d multigrid levels\n", out.levels);
  const std::int64_t w = std::int64_t{1} << (out.levels - 1);
  for (std::int64_t& n : out.counts) {
    // At 4 levels w is 8: 65 stays, since 64 is a multiple of 8, while 66 becomes 8 * 8 + 8 + 1 =
    // 73. Counts are never lowered, so the box is not cut.
    if ((n - 1) % w != 0) n = w * ((n - 1) / w) + w + 1;
  }
}

void print_rounded(const setup_call& call, const layout& out) {
  vq_printf(call.handle, "grid dimensions after mg adjustment= %d %d %d\n", static_cast<int>(out.counts[0]),
            static_cast<int>(out.counts[1]), static_cast<int>(out.counts[2]));
}

void refuse_layout(const char* reason) { refuse_grid_call(kRoutine, reason); }

}  // namespace

}  // namespace vlt::toolkit

// Call this before setting centre_given, which it clears, and before reusing a record for another
// layout; while both flags stay set, setup_grid_for_atoms derives nothing new. Only the value 1
// counts as full.
void init_grid_setup(grid_setup_record* record, int full) {
  if (record == nullptr) return;
  if (full == 1) {
    for (int axis = 0; axis < 3; ++axis) {
      record->extents[axis] = 0.0F;
      record->fractional_offsets[axis] = 0.0F;
      record->buffer_points[axis] = 0;
      record->buffer_distances[axis] = 0.0F;
    }
  }
  record->centre_given = 0;
  record->box_done = 0;
}

void setup_grid_for_atoms(int handle, grid_setup_record* record, plain_grid* grid, const pdb_atom_record* atoms,
                          const float* radii, int count, float probe_radius, int* levels, int include_zero_radius) {
  using namespace vlt::toolkit;
  // These nulls return without a queued error, unlike the refusals below.
  if (record == nullptr || grid == nullptr || levels == nullptr) return;
  if (count > 0 && (atoms == nullptr || radii == nullptr)) {
    refuse_layout("atoms or radii missing");
    return;
  }
  // A negative count is treated as no atoms, so null arrays are accepted with it.
  const setup_call call{handle, *record, *grid, {atoms, radii, std::max(count, 0)}, probe_radius,
                        accessible_model(grid->name)};
  layout out;
  for (int axis = 0; axis < 3; ++axis) out.centre[axis] = grid->centre[axis];
  out.spacing = grid->spacing;
  out.counts[0] = grid->nx;
  out.counts[1] = grid->ny;
  out.counts[2] = grid->nz;
  out.centre_given = record->centre_given;
  out.box_done = record->box_done;
  const bool centre_given_on_entry = record->centre_given != 0;

  if (out.centre_given == 0) choose_centre(call, include_zero_radius != 0, out);
  if (out.box_done == 0 && !lay_out_box(call, centre_given_on_entry, out)) {
    refuse_layout("the box gives no node count at this spacing");
    return;
  }
  // Also catches the infinite spacing that per_step returns when an axis has no steps.
  if (!(out.spacing > 0.0F) || !std::isfinite(out.spacing)) {
    refuse_layout("the grid spacing is not positive and finite");
    return;
  }
  if (!counts_usable(out)) {
    refuse_layout("the node counts are not usable");
    return;
  }
  round_for_multigrid(call, out);
  // Checked again because rounding up can carry counts that were just within the limit past it.
  if (!counts_usable(out)) {
    refuse_layout("the node counts are not usable");
    return;
  }
  print_rounded(call, out);

  // No refusal can follow from here on, so grid, record and levels change together or not at all.
  grid->spacing = out.spacing;
  grid->inverse_spacing = 1.0F / out.spacing;
  grid->nx = static_cast<std::int32_t>(out.counts[0]);
  grid->ny = static_cast<std::int32_t>(out.counts[1]);
  grid->nz = static_cast<std::int32_t>(out.counts[2]);
  if (out.centre_computed) {
    for (int axis = 0; axis < 3; ++axis) grid->centre[axis] = out.centre[axis];
  }
  record->centre_given = out.centre_given;
  record->box_done = out.box_done;
  *levels = out.levels;
}
