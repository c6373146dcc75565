// Output commands of a control script: the result files the solve appends
// to, forces, boundary points and the potential grid. Atom files are
// written in qel_atom_output.cpp. Every file is opened as the script names
// it, through the writers and the open-file registry only.
#include <cstdint>
#include <string>

#include "toolkit/electrostatics/commands/qel_command_interpreter.h"
#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/files/grid_files.h"
#include "toolkit/molecules/text_files/pdb_writer.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit {

namespace {

// write_grasp_pdb mode of two wide value columns; write_grasp_vectors kind
// of atom-record positions with float vectors.
constexpr int kGraspWideValues = 2;
constexpr int kVectorsAtRecords = 0;
// Values per line of the text grid file.
constexpr int kAsciiGridBatch = 5;

// Nothing is written here: the name and its flag are kept in the state for later use. An unlisted
// format gets the message but changes no field.
void name_result_file(int handle, qel_run_state& state, const std::string& format) {
  const std::string& file = state.command_file;
  vq_printf(handle, "%s results to file %s\n", format.c_str(), file.c_str());
  if (format == "solvation") {
    state.solvation_file = file;
    state.solvation_file_on = 1;
  } else if (format == "grid_energy") {
    state.grid_energy_file = file;
    state.grid_energy_file_on = 1;
  } else if (format == "qq") {
    state.charge_squared_file = file;
    state.charge_squared_file_on = 1;
  } else if (format == "force") {
    state.force_file = file;
    state.force_file_on = 1;
  } else if (format == "bind") {
    state.binding_file = file;
    state.binding_file_on = 1;
    // Binding results also switch the sub-grid on, which the other formats leave as it was.
    state.sub_grid_on = 1;
  }
}

// The size comes from the handle's memory table, so an array left by an earlier, smaller molecule
// is recognised even though its pointer is not null.
bool holds_bytes(int handle, const void* array, std::int64_t bytes) {
  return array != nullptr && named_array_bytes(handle, array) >= bytes;
}

void write_forces(int handle, qel_run_state& state, const std::string& format) {
  vq_printf(handle, "forces ");
  // Three floats per atom, widened to 64 bits before multiplying so that a large atom count cannot
  // overflow. With 4-byte floats, 1000 atoms need 12000 bytes.
  const std::int64_t bytes = 3 * static_cast<std::int64_t>(state.atom_count) * static_cast<std::int64_t>(sizeof(float));
  // Forces of another (smaller) molecule would be read past their end.
  if (state.atoms == nullptr || state.atom_count < 1 || !holds_bytes(handle, state.force_values, bytes)) {
    vq_printf(handle, "\nHowever, no forces have been calculated!!\n");
    return;
  }
  // The forces are checked before the format, so the message about missing forces appears for any
  // format; with forces present, a format other than this one writes no file.
  if (format != "graspvector") return;
  const std::string& file = state.command_file;
  if (write_grasp_vectors(file.c_str(), kVectorsAtRecords, state.force_values, state.atoms, state.atom_count) != 1) {
    report_write_failure(handle, state, "could not write forces to file " + file + "\n");
    return;
  }
  vq_printf(handle, "in grasp vector format to file %s\n", file.c_str());
}

// The level-0 boundary points of the last solve with their surface charges
// and potentials, as pseudo-atoms.
void write_boundary_points(int handle, qel_run_state& state) {
  const std::string& file = state.command_file;
  // This one count sizes every check and both calls below, so the three arrays must all describe
  // the same set of points.
  const int count = state.level_boundary_lists[0].count;
  const std::int64_t value_bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(float));
  // A point has three coordinates but one charge and one potential: 500 points need 6000 bytes of
  // positions and 2000 bytes for each of the other two, with 4-byte floats. The count is tested
  // first, because a size of zero or less would let any non-null array pass.
  if (count < 1 || !holds_bytes(handle, state.boundary_points, 3 * value_bytes) ||
      !holds_bytes(handle, state.surface_charges, value_bytes) ||
      !holds_bytes(handle, state.surface_potentials, value_bytes)) {
    refuse_for_lack(handle, "no solve has left boundary points with surface charges and potentials, so nothing is "
                            "written to " + file + "\n");
    return;
  }
  // The conversion receives the address of this pointer and leaves the records there. They belong
  // to this function and are needed only until the file is written.
  pdb_atom_record* records = nullptr;
  points_to_pseudo_atoms(handle, state.boundary_points, count, &records);
  const int written =
      write_grasp_pdb(file.c_str(), kGraspWideValues, records, count, state.surface_charges, state.surface_potentials);
  // Released before the result is looked at, so that a failed write gives the records back as
  // well.
  free_Z_array(handle, records);
  if (written != 1) report_write_failure(handle, state, "could not write boundary points to file " + file + "\n");
}

void write_potential_grid(int handle, qel_run_state& state, const std::string& format) {
  const std::string& file = state.command_file;
  vq_printf(handle, "writing grid in ");
  int mode = 0;
  // The meaning of this last writer argument follows the mode: values per line for text, the kind
  // of grid values for binary.
  int last = 0;
  if (format == "grasp") {
    // No writer of that format exists; the command only says so.
    vq_printf(handle, "grasp format to file %s\n", file.c_str());
    return;
  }
  if (format == "ascii") {
    vq_printf(handle, "ascii format to file %s\n", file.c_str());
    mode = kGridTextMode;
    last = kAsciiGridBatch;
  } else if (format == "qel") {
    vq_printf(handle, "binary format to file %s\n", file.c_str());
    mode = kGridBinaryMode;
    last = kGridValuesKind;
  } else {
    return;
  }
  // The format is settled first, so a script asking for a format without a writer never reaches
  // this test and gets no message about a missing grid.
  if (state.grid.values == nullptr || grid_node_count(state.grid) < 1) {
    refuse_for_lack(handle, "no solve has made a potential grid yet, so nothing is written to " + file + "\n");
    return;
  }
  if (write_grid_file(handle, state.grid, mode, file.c_str(), last) != 1)
    report_write_failure(handle, state, "error in grid write!\n");
}

// A name that starts with a blank counts as no name. The test for an empty string must come before
// front(), which is undefined on one.
bool names_no_file(const output_command& entry) {
  return !entry.fname.has_value() || entry.fname->empty() || entry.fname->front() == ' ';
}

}  // namespace

QelStep run_output_command(int handle, qel_run_state& state, const output_command& entry) {
  // The helpers above take the file name from the state, so it must be set before they run. It is
  // set even when the command is then skipped: a missing name leaves command_file empty, and the
  // random macro's label falls back on that field when no file list is in use.
  state.command_file = entry.fname.value_or(std::string());
  if (names_no_file(entry)) {
    vq_printf(handle, "no file name associated with output of %s\n", entry.kind.c_str());
    vq_printf(handle, "skipping command\n");
    return QelStep::next;
  }
  // The helpers complete this line of output. A kind that matches none of them prints just this
  // word and writes nothing. Every path returns next, so the return value does not tell the caller
  // whether a file was written.
  vq_printf(handle, "output ");
  const std::string& kind = entry.kind;
  if (kind == "result") {
    name_result_file(handle, state, entry.format);
  } else if (kind == "forces") {
    write_forces(handle, state, entry.format);
  } else if (kind == "atoms") {
    write_atoms_output(handle, state, entry.format);
  } else if (kind == "boundary points") {
    write_boundary_points(handle, state);
  } else if (kind == "grid") {
    write_potential_grid(handle, state, entry.format);
  }
  return QelStep::next;
}

}  // namespace vlt::toolkit
