/*
 * Runs the centre section of a control script, which either fixes the point the grid is
 * synchronised to or sets the grid centre. run_centre_command offers each entry to
 * run_synch_command first and sets a centre only when that declines the word. The centre comes
 * from given coordinates or from an atom_box widened over atoms and their radii, and setting it
 * also raises grid_setup.centre_given. An atom request that cannot be met is reported and the run
 * goes on, since the section always returns QelStep::next.
 */
#include <algorithm>
#include <string_view>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

namespace {

// Starts inverted, low above high, so that the first widen sets both bounds for coordinates well
// inside a million.
struct atom_box {
  float low[3] = {1000000.0F, 1000000.0F, 1000000.0F};
  float high[3] = {-1000000.0F, -1000000.0F, -1000000.0F};

  void widen(const pdb_atom_record& atom, float radius) {
    const float xyz[3] = {atom.x, atom.y, atom.z};
    for (int axis = 0; axis < 3; ++axis) {
      high[axis] = std::max(high[axis], xyz[axis] + radius);
      low[axis] = std::min(low[axis], xyz[axis] - radius);
    }
  }
  // Takes the middle of the box, not the mean of the atoms: x 2 with radius 1 and x 10 with radius
  // 2 span 1 to 12, so the centre is 6.5.
  void centre_grid(plain_grid& grid) const {
    for (int axis = 0; axis < 3; ++axis) grid.centre[axis] = (high[axis] + low[axis]) * 0.5F;
  }
};

void synch_to_atom(int handle, qel_run_state& state, const center_command& entry) {
  // entry.atom counts from 0 and n from 1, so entry.atom -1 gives n 0 and is refused below. Either
  // refusal leaves the earlier synchronisation as it was.
  const int n = entry.atom + 1;
  if (state.atom_count < 1 || state.atoms == nullptr) {
    vq_printf(handle, "No atoms read so far, therefore cannot synch to atom %d\n", entry.atom);
    vq_printf(handle, "NOT GRID SYNCHED!!\n");
    return;
  }
  if (n < 1 || n > state.atom_count) {
    vq_printf(handle, "Only %d atoms read so far, therefore cannot synch to atom %d\n", state.atom_count, entry.atom);
    vq_printf(handle, "NOT GRID SYNCHED!!\n");
    return;
  }
  const pdb_atom_record& atom = state.atoms[entry.atom];
  state.synch_mode = 1;
  state.synch_point[0] = atom.x;
  state.synch_point[1] = atom.y;
  state.synch_point[2] = atom.z;
  state.synch_atom = entry.atom;
  vq_printf(handle, "grid synchronized to atom %d\n", n);
}

// 1 when the word was one of the four synchronisation words.
bool run_synch_command(int handle, qel_run_state& state, const center_command& entry) {
  const std::string_view word = entry.word;
  if (word == "synch") {
    state.synch_mode = 1;
    // The centre is copied, so a later centre command leaves synch_point where it is.
    std::copy_n(state.grid.centre, 3, state.synch_point);
    vq_printf(handle, "grid synchronized to current center= %f %f %f\n", state.synch_point[0], state.synch_point[1],
              state.synch_point[2]);
  } else if (word == "synchvalues") {
    state.synch_mode = 1;
    state.synch_point[0] = entry.x;
    state.synch_point[1] = entry.y;
    state.synch_point[2] = entry.z;
    vq_printf(handle, "grid synchronized to %f %f %f\n", entry.x, entry.y, entry.z);
  } else if (word == "synchatom") {
    // The word counts as handled even when the atom is refused, so the caller does not go on to
    // treat it as a centre.
    synch_to_atom(handle, state, entry);
  } else if (word == "nosynch") {
    // Only the mode is cleared; synch_point and synch_atom keep their values.
    state.synch_mode = 0;
    vq_printf(handle, "grid synchronization turned off\n");
  } else {
    return false;
  }
  return true;
}

// Atoms of radius 0 take no part: they carry no dielectric volume.
void centre_on_all_atoms(int handle, qel_run_state& state) {
  atom_box box;
  int counted = 0;
  if (state.atoms != nullptr && state.radii != nullptr) {
    for (int i = 0; i < state.atom_count; ++i) {
      if (state.radii[i] == 0.0F) continue;
      box.widen(state.atoms[i], state.radii[i]);
      ++counted;
    }
  }
  if (counted == 0) {
    vq_printf(handle, "WARNING! no atoms had non-zero radius. center set to zero\n");
    box = atom_box{};
    for (int axis = 0; axis < 3; ++axis) box.low[axis] = box.high[axis] = 0.0F;
  }
  box.centre_grid(state.grid);
  // Raised in the zero case too, so a centre of 0 0 0 then counts as a given one.
  state.grid_setup.centre_given = 1;
  vq_printf(handle, "by all atoms= %f %f %f\n", state.grid.centre[0], state.grid.centre[1], state.grid.centre[2]);
}

// Both ends are inclusive and count from 0, so with 100 atoms the highest last is 99. Unlike
// centring on the whole molecule, an atom of radius 0 takes part here, as a bare point. A refused
// range leaves both the centre and centre_given alone.
void centre_on_atom_range(int handle, qel_run_state& state, const center_command& entry) {
  const int first = entry.atom;
  const int last = entry.last_atom;
  if (state.atoms == nullptr || state.radii == nullptr || first < 0 || last < first || last >= state.atom_count) {
    vq_printf(handle, "atoms %d to %d are not among the %d atoms read, center not changed\n", first, last,
              state.atoms == nullptr ? 0 : state.atom_count);
    return;
  }
  atom_box box;
  box.widen(state.atoms[first], state.radii[first]);
  for (int i = first; i <= last; ++i) box.widen(state.atoms[i], state.radii[i]);
  box.centre_grid(state.grid);
  state.grid_setup.centre_given = 1;
  const float* c = state.grid.centre;
  if (last != first) {
    vq_printf(handle, "by atoms %d to %d =%f %f %f\n", first, last, c[0], c[1], c[2]);
  } else {
    vq_printf(handle, "by atom %d = %f %f %f\n", first, c[0], c[1], c[2]);
  }
}

}  // namespace

QelStep run_centre_command(int handle, qel_run_state& state, const center_command& entry) {
  if (run_synch_command(handle, state, entry)) return QelStep::next;
  vq_printf(handle, "define center of model ");
  const std::string_view word = entry.word;
  if (word == "xyz") {
    state.grid.centre[0] = entry.x;
    state.grid.centre[1] = entry.y;
    state.grid.centre[2] = entry.z;
    state.grid_setup.centre_given = 1;
    vq_printf(handle, "to be %f %f %f\n", entry.x, entry.y, entry.z);
  } else if (word == "all of molecule") {
    centre_on_all_atoms(handle, state);
  } else if (word == "fraction of molecule") {
    centre_on_atom_range(handle, state, entry);
  }
  return QelStep::next;
}

}  // namespace vlt::toolkit
