/*
 * Tests the energies, positions and velocities of a step and ends the run with a message when one
 * of them can't be used. The energies are tested first; the atoms are then scanned on the worker
 * threads, which only raise a shared flag. If the flag is up, a second scan in atom order on the
 * calling thread finds the first atom at fault and stops there.
 */
#include "engine/dynamics/step_checks.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/dynamics/atom_ranges.h"
#include "engine/setup/coordinate_field.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kBlownUp = "; the Run has Blown Up";

std::size_t at(int index) { return static_cast<std::size_t>(index); }

bool finite(const Vector3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Both bounds are allowed values. A NaN fails neither comparison and would pass, so finite has to
// be tested as well.
bool inside(const Vector3& v, const FieldRange& range) {
  for (const double value : v) {
    if (value < range.lowest || value > range.highest) return false;
  }
  return true;
}

// The stop of a blown-up step: the routine, the step and what went wrong.
class BlowUp {
 public:
  // The step number is taken when the object is built, so it must be created during the step it
  // reports on.
  BlowUp(Engine& e, std::string_view routine) : e_(e), routine_(routine), step_(e.md_run_state.current_step) {}

  [[noreturn]] void energy() const { stop(Record().a(routine_).a("  --  Non-finite Energy at Step").i(step_, 8)); }
  [[noreturn]] void notFinite(std::string_view what, int atom) const {
    stop(Record().a(routine_).a("  --  Non-finite ").a(what).a(" of Atom").i(atom, 6).a(" at Step").i(step_, 8));
  }
  [[noreturn]] void beyondFields(int atom) const {
    stop(Record()
             .a(routine_)
             .a("  --  Atom")
             .i(atom, 6)
             .a(" at Step")
             .i(step_, 8)
             .a(" has moved beyond the Coordinate Fields of the Frame File"));
  }

 private:
  [[noreturn]] void stop(const Record& record) const { fatalWith(e_, record.str() + std::string(kBlownUp)); }

  Engine& e_;
  std::string_view routine_;
  int step_;
};

}  // namespace

void checkStep(Engine& e, std::string_view routine, double potential, double kinetic, double total) {
  const BlowUp blow_up(e, routine);
  if (!std::isfinite(potential) || !std::isfinite(kinetic) || !std::isfinite(total)) blow_up.energy();
  // Inactive atoms never move, but their positions go into every frame too.
  const FieldRange range = fieldRange(coordinateField(e.output_switches.digits));
  const AtomCoordinates& c = e.atom_coordinates;
  // Has to apply the same tests as the ordered scan below; a condition present only here would
  // raise the flag and then find no atom to name.
  const auto sound = [&](int i) {
    const Vector3 position{c.x[at(i)], c.y[at(i)], c.z[at(i)]};
    return finite(position) && (e.active_atoms.flag[at(i)] == 0 || finite(e.motion_arrays.velocity[at(i)])) &&
           inside(position, range);
  };
  // Scanned on the threads; a stop is found and written on this one, so
  // the first atom at fault is named.
  std::atomic<bool> faulty{false};
  forAtomRanges(e, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      if (!sound(i)) faulty = true;
    }
  });
  if (!faulty) return;
  // Atoms are numbered from 1 to count inclusive.
  for (int i = 1; i <= c.count; ++i) {
    const Vector3 position{c.x[at(i)], c.y[at(i)], c.z[at(i)]};
    // Tested before the range, so an infinite coordinate is reported as non-finite and not as an
    // atom that moved too far.
    if (!finite(position)) blow_up.notFinite("Position", i);
    if (e.active_atoms.flag[at(i)] != 0 && !finite(e.motion_arrays.velocity[at(i)])) {
      blow_up.notFinite("Velocity", i);
    }
    if (!inside(position, range)) blow_up.beyondFields(i);
  }
}

}  // namespace vlt::engine
