/*
 * Reads and writes Cartesian coordinate files: a record with the atom count and title, then one
 * record per atom with label, name, position, type and bonded neighbours. getxyz settles on a
 * file, opens it and hands the unit to readxyz, which fills the engine's shared areas. Neighbours
 * are then counted, labels turned into positions and bonds checked from both ends, in that order,
 * because each step relies on the counts or numbering left by the one before. prtxyz writes from
 * the same areas and puts a frame line ahead of the count record. Input that cannot be used ends
 * the run with a message.
 */
#include "engine/setup/coordinate_file.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/coordinate_field.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/key_file.h"
#include "engine/setup/record_format.h"
#include "engine/setup/sorting.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

constexpr std::size_t kRecordLength = 120;
using FileName = FixedText<kFileNameLength>;

[[noreturn]] void stopWith(Engine& e, std::string_view message) { fatalWith(e, message); }

[[noreturn]] void unableToFind(Engine& e) {
  stopWith(e, " READXYZ  --  Unable to Find the Cartesian Coordinates File");
}

[[noreturn]] void errorAtAtom(Engine& e, int atom) {
  stopWith(e, " READXYZ  --  Error in Coordinate File at Atom" + formatI(atom, 6));
}

// The first number is the atom that fails to list the bond, or a label that no atom carries; the
// second is the atom that lists it.
[[noreturn]] void badConnection(Engine& e, int neighbour, int atom) {
  stopWith(e, " READXYZ  --  Check Connection of Atom" + formatI(neighbour, 6) + " to Atom" + formatI(atom, 6));
}

FileName baseNameWith(const Engine& e, std::string_view extension, std::string_view status) {
  FileName name(std::string(e.file_names.base()) + std::string(extension));
  version(name, status);
  return name;
}

// The base name is taken from the name as given, before the extension and version are worked into
// it. This runs again for each name typed in.
void completeName(Engine& e, FileName& name) {
  basefile(e, name.view());
  suffix(name.chars, "xyz");
  version(name, "old");
}

// Asks the input unit for names until one names a file; the end of the
// input leaves nothing to ask and ends the run.
void findCoordinateFile(Engine& e, FileName& name) {
  completeName(e, name);
  while (!RecordFiles::exists(name.view())) {
    e.files.write(e.io_units.output, "");
    e.files.prompt(e.io_units.output, " Enter Cartesian Coordinate File Name :  ");
    std::string answer;
    if (e.files.read(e.io_units.input, answer, kFileNameLength) != ReadResult::ok) unableToFind(e);
    name.assign(answer);
    completeName(e, name);
  }
}

// Writable view of the counted slots only. While a file is being read the counts are not yet those
// of the new structure, so use it only after countAndSortNeighbours has set them.
std::span<int> neighboursOf(Engine& e, int atom) {
  const auto a = static_cast<std::size_t>(atom);
  return {e.connectivity_lists.neighbour[a].data(), static_cast<std::size_t>(e.connectivity_lists.count[a])};
}

void readTitleRecord(Engine& e, int unit) {
  std::string record;
  // Atom 0 in the error message stands for the title record.
  if (e.files.read(unit, record, kRecordLength) != ReadResult::ok) errorAtAtom(e, 0);
  FixedText<kRecordLength> token;
  int next = 1;
  gettext(record, token.chars, next);
  int count = 0;
  FreeFormat value(token.view());
  if (!value.present() || !value.read(count) || count < 0) errorAtAtom(e, 0);

  // Scanner positions count from 1, hence the - 1 here and below. The title is whatever text
  // follows the count, and may be missing.
  const std::string_view rest = std::string_view(record).substr(static_cast<std::size_t>(next - 1));
  const int first = nexttext(rest);
  TitleLine& title = e.title_line;
  title.title.clear();
  if (first > 0) title.title.assign(rest.substr(static_cast<std::size_t>(first - 1)));
  title.length = trimtext(title.title.view());

  // Checked before the count is stored, so the loops over atoms never run past the per-atom
  // arrays. A count of 0 is accepted and no atom records are read.
  if (count > kMaxAtoms) {
    stopWith(e, " READXYZ  --  The Maximum of" + formatI(kMaxAtoms, 6) + " Atoms has been Exceeded");
  }
  e.atom_coordinates.count = count;
}

// The bound is the capacity and not the atom count, because labels may have gaps: three atoms may
// be labelled 10, 20 and 30. renumber uses labels as table indices and relies on this range.
bool isLabel(int label) { return label >= 1 && label <= kMaxAtoms; }
bool isNeighbourLabel(int label) { return label == 0 || isLabel(label); }

void readAtomRecord(Engine& e, int unit, int atom) {
  const auto c = static_cast<std::size_t>(atom);
  AtomCoordinates& xyz = e.atom_coordinates;
  std::array<int, kMaxNeighbours>& neighbours = e.connectivity_lists.neighbour[c];
  // Cleared first so that nothing from a structure read earlier stays in a slot for which this
  // record has no value.
  neighbours.fill(0);
  xyz.x[c] = xyz.y[c] = xyz.z[c] = 0.0;
  xyz.type[c] = 0;

  std::string record;
  if (e.files.read(unit, record, kRecordLength) != ReadResult::ok) errorAtAtom(e, atom);
  int label = 0;
  FreeFormat start(record);
  if (!start.present() || !start.read(label) || !isLabel(label)) errorAtAtom(e, atom);
  e.atom_identities.tag[c] = label;

  // The name scan starts again at the first column and leaves next behind the name, where the
  // coordinates, type and neighbours are then read.
  int next = 1;
  getword(record, e.atom_identities.name[c].chars, next);
  FreeFormat values(std::string_view(record).substr(static_cast<std::size_t>(next - 1)));
  if (!values.readAll(xyz.x[c], xyz.y[c], xyz.z[c], xyz.type[c])) errorAtAtom(e, atom);
  for (int& neighbour : neighbours) {
    if (!values.read(neighbour) || !isNeighbourLabel(neighbour)) errorAtAtom(e, atom);
  }
}

void countAndSortNeighbours(Engine& e) {
  ConnectivityLists& lists = e.connectivity_lists;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto a = static_cast<std::size_t>(i);
    const auto& slots = lists.neighbour[a];
    // The count runs to the last non-zero slot, so 4 0 7 0 0 counts as 3 and the zero in the
    // middle stays part of the list.
    const auto last = std::find_if(slots.rbegin(), slots.rend(), [](int label) { return label != 0; });
    lists.count[a] = static_cast<int>(slots.rend() - last);
    vlt::engine::sort(neighboursOf(e, i));
  }
}

bool labelsSequential(const Engine& e) {
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (e.atom_identities.tag[static_cast<std::size_t>(i)] != i) return false;
  }
  return true;
}

// Labels become positions; a neighbour label that no atom carries cannot
// be bonded back and ends the run like any other broken connection.
void renumber(Engine& e) {
  if (labelsSequential(e)) return;
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output, " READXYZ  --  Atom Labels not Sequential, Attempting to Renumber");
  const int n = e.atom_coordinates.count;
  // Indexed by label, with 0 meaning that no atom carries it. If two atoms share a label, the
  // later one takes the entry.
  std::vector<int> position(static_cast<std::size_t>(kMaxAtoms) + 1, 0);
  PerAtom<int>& tag = e.atom_identities.tag;
  // The table must be complete before the next loop, which overwrites the labels and looks up
  // neighbours further down the file. With labels 10, 20 and 30, neighbour 30 becomes 3.
  for (int i = 1; i <= n; ++i) position[static_cast<std::size_t>(tag[static_cast<std::size_t>(i)])] = i;
  for (int i = 1; i <= n; ++i) {
    tag[static_cast<std::size_t>(i)] = i;
    for (int& neighbour : neighboursOf(e, i)) {
      if (neighbour == 0) continue;
      const int mapped = position[static_cast<std::size_t>(neighbour)];
      if (mapped == 0) badConnection(e, neighbour, i);
      neighbour = mapped;
    }
    // Positions need not follow the order of the labels: with labels 20 and 10 on atoms 1 and 2,
    // the list 10 20 turns into 2 1.
    vlt::engine::sort(neighboursOf(e, i));
  }
}

// An empty slot inside a list (a zero before the last neighbour) names no
// atom and is passed over.
void checkConnections(Engine& e) {
  const int n = e.atom_coordinates.count;
  for (int i = 1; i <= n; ++i) {
    for (const int h : neighboursOf(e, i)) {
      if (h == 0) continue;
      // A label can be within capacity yet beyond the last atom. The empty span makes the search
      // fail, so this is reported as a broken connection and stale entries are not consulted.
      const std::span<int> back = h <= n ? neighboursOf(e, h) : std::span<int>{};
      if (std::find(back.begin(), back.end(), i) == back.end()) badConnection(e, h, i);
    }
  }
}

std::string atomRecord(Engine& e, int atom, CoordinateField field) {
  const auto c = static_cast<std::size_t>(atom);
  const AtomCoordinates& xyz = e.atom_coordinates;
  Record record;
  record.i(atom, 6).x(2).a(e.atom_identities.name[c].view());
  for (double value : {xyz.x[c], xyz.y[c], xyz.z[c]}) record.f(value, field.width, field.decimals);
  record.i(xyz.type[c], 6);
  for (const int neighbour : neighboursOf(e, atom)) record.i(neighbour, 6);
  return record.str();
}

}  // namespace

void getxyz(Engine& e, std::string_view name) {
  FileName xyzfile(name);
  findCoordinateFile(e, xyzfile);
  e.run_switches.coordinate_type.assign("cartesian");
  // The unit is already open when readxyz gets it, so the file chosen here is read and not the one
  // derived from the base name.
  const int unit = freeunit(e);
  e.files.open(unit, xyzfile.view(), FileStatus::old_file);
  e.files.rewind(unit);
  readxyz(e, unit);
  e.files.close(unit);
}

void readxyz(Engine& e, int unit) {
  // A unit the caller opened is read from where it stands and left open; only a unit opened here
  // is closed here.
  const bool opened_here = !e.files.isOpen(unit);
  if (opened_here) {
    const FileName name = baseNameWith(e, ".xyz", "old");
    if (!RecordFiles::exists(name.view())) unableToFind(e);
    e.files.open(unit, name.view(), FileStatus::old_file);
    e.files.rewind(unit);
  }
  readTitleRecord(e, unit);
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) readAtomRecord(e, unit, atom);
  if (opened_here) e.files.close(unit);
  countAndSortNeighbours(e);
  renumber(e);
  checkConnections(e);
}

void prtxyz(Engine& e, int unit) {
  const bool opened_here = !e.files.isOpen(unit);
  if (opened_here) {
    const FileName name = baseNameWith(e, ".xyz", "new");
    e.files.open(unit, name.view(), FileStatus::new_file);
  }
  // Done for a unit opened by the caller too, so output starts at the beginning of the file
  // wherever the unit stood.
  e.files.rewind(unit);
  e.files.write(unit, e.frame_texts.frame_line.view());
  e.files.write(unit, countRecord(e));
  // One field serves the whole file: up to 6 digits gives F12.6, 7 or 8 gives F14.8, and more
  // gives F16.10.
  const CoordinateField field = coordinateField(e.output_switches.digits);
  for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) e.files.write(unit, atomRecord(e, atom, field));
  if (opened_here) e.files.close(unit);
}

// I6, 2X, A: the atom count and the title up to its length; I6 alone without a title.
std::string countRecord(const Engine& e) {
  Record record;
  record.i(e.atom_coordinates.count, 6);
  const TitleLine& title = e.title_line;
  if (title.length > 0) {
    const auto length = std::min(static_cast<std::size_t>(title.length), title.title.size());
    record.x(2).a(title.title.view().substr(0, length));
  }
  return record.str();
}

}  // namespace vlt::engine
