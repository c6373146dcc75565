// The Qscore molecule file: little-endian words, field by field, then one
// grid object stream per grid the molecule holds. The reader checks every
// count against what is left of the file before it allocates, and builds the
// record aside, so a refused file leaves no slot, grid or half-filled record.
#include <array>
#include <cstdio>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/streams/stream_bytes.h"
#include "toolkit/grids/object/grid_object.h"
#include "toolkit/molecules/binary_files/pdb_record_bytes.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace tk = vlt::toolkit;

namespace {

// The record's leading array has eight elements, but the file carries seven bytes of it, so the
// atom count starts at offset 7 and no later word is aligned. Reader and writer must share this
// constant, or each later field shifts.
constexpr std::size_t kLeadingBytes = 7;

// Borrows the stream and does not close it. Each take method advances the position, so calls must
// follow the file's field order. After a false return the position is no longer known and the
// caller has to give up the file.
class QscoreFileReader {
 public:
  explicit QscoreFileReader(std::FILE* stream) : stream_(stream) {}

  // Bytes of the next fixed part; false when the file holds fewer.
  bool take(std::vector<unsigned char>& bytes, std::int64_t count) {
    // A negative count has to be refused before the cast below, which would turn it into an
    // enormous size.
    if (count < 0 || count > tk::stream_bytes_remaining(stream_)) return false;
    bytes.resize(static_cast<std::size_t>(count));
    // An empty part succeeds without a read, as the data pointer of an empty vector may be null.
    return count == 0 || std::fread(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
  }

  bool take_leading(std::array<unsigned char, 8>& leading) {
    if (tk::stream_bytes_remaining(stream_) < static_cast<std::int64_t>(kLeadingBytes)) return false;
    return std::fread(leading.data(), 1, kLeadingBytes, stream_) == kLeadingBytes;
  }

  // A count, checked against the bytes of element_bytes each it announces.
  bool take_count(std::int32_t& count, std::int64_t element_bytes) {
    std::vector<unsigned char> word;
    if (!take(word, 4)) return false;
    count = static_cast<std::int32_t>(tk::load_le32(word.data()));
    // What is left is measured after the count's own four bytes are consumed. The product is
    // formed in 64 bits: a count of 10 with 12 bytes each needs 120 more bytes.
    return count >= 0 && count * element_bytes <= tk::stream_bytes_remaining(stream_);
  }

  bool take_floats(std::vector<float>& values, std::int64_t count) {
    std::vector<unsigned char> bytes;
    if (!take(bytes, 4 * count)) return false;
    tk::ByteCursor cursor(bytes);
    values.resize(static_cast<std::size_t>(count));
    for (float& value : values) cursor.take_f32(value);
    return true;
  }

  bool take_integers(std::vector<std::int32_t>& values, std::int64_t count) {
    std::vector<unsigned char> bytes;
    if (!take(bytes, 4 * count)) return false;
    tk::ByteCursor cursor(bytes);
    values.resize(static_cast<std::size_t>(count));
    for (std::int32_t& value : values) cursor.take_i32(value);
    return true;
  }

  bool take_atoms(std::vector<pdb_atom_record>& atoms, std::int64_t count) {
    std::vector<unsigned char> bytes;
    if (!take(bytes, tk::kPdbRecordBytes * count)) return false;
    tk::ByteCursor cursor(bytes);
    atoms.resize(static_cast<std::size_t>(count));
    for (pdb_atom_record& atom : atoms) tk::take_pdb_record(cursor, atom);
    return true;
  }

 private:
  std::FILE* stream_;
};

bool read_fixed_part(QscoreFileReader& in, tk::qscore_molecule& m) {
  if (!in.take_leading(m.leading)) return false;
  // The eight bytes added to each atom record are its radius and its charge, so one check covers
  // all three arrays. The short-circuit order of these calls is the file layout and must match
  // put_fixed_part.
  if (!in.take_count(m.atom_count, tk::kPdbRecordBytes + 8) || !in.take_atoms(m.atoms, m.atom_count) ||
      !in.take_floats(m.radii, m.atom_count) || !in.take_floats(m.charges, m.atom_count))
    return false;
  // Twelve bytes are the three coordinates of a point.
  if (!in.take_count(m.accessible_count, 12) || !in.take_floats(m.accessible_points, 3 * m.accessible_count))
    return false;
  // Twenty-four bytes are six words per point: three coordinates, charge, energy and accessible
  // index.
  if (!in.take_count(m.molecular_count, 24) || !in.take_floats(m.molecular_points, 3 * m.molecular_count) ||
      !in.take_floats(m.surface_charges, m.molecular_count) ||
      !in.take_floats(m.surface_energies, m.molecular_count) ||
      !in.take_integers(m.accessible_index, m.molecular_count))
    return false;
  std::vector<std::int32_t> handles;
  if (!in.take_integers(handles, 3)) return false;
  // These are handle numbers stored by the writer, not grids of this process. Until read_grids
  // replaces them, they say only whether a grid stream follows, so a refusal up to here has no
  // grid to delete.
  m.uniform_grid = handles[0];
  m.water_grid = handles[1];
  m.accessible_grid = handles[2];
  return true;
}

// Each stored handle that is not 0 is replaced by the grid read for it.
bool read_grids(std::FILE* stream, tk::qscore_molecule& m) {
  // Once one grid fails, the stream position is unknown, so no later grid is tried. Remaining
  // stored handles still have to become 0, or the cleanup would delete whatever live grids happen
  // to carry those numbers. With stored handles 5, 6 and 0 and a failure on the second, only the
  // grid read for 5 is deleted.
  bool complete = true;
  for (std::int32_t* grid : {&m.uniform_grid, &m.water_grid, &m.accessible_grid}) {
    if (*grid == 0) continue;
    int read = 0;
    if (complete && vq_read_grid_stream(stream, &read) == 1) {
      *grid = read;
    } else {
      complete = false;
      *grid = 0;
    }
  }
  if (complete) return true;
  for (std::int32_t* grid : {&m.uniform_grid, &m.water_grid, &m.accessible_grid})
    if (*grid != 0) vq_delete_grid(*grid);
  return false;
}

// Counts come from the count fields and elements from the vectors, so the two must agree for the
// file to be readable. The setters in the pools keep them equal.
void put_fixed_part(tk::ByteSink& sink, const tk::qscore_molecule& m) {
  for (std::size_t i = 0; i < kLeadingBytes; ++i) sink.bytes().push_back(m.leading[i]);
  sink.put_i32(m.atom_count);
  for (const pdb_atom_record& atom : m.atoms) tk::put_pdb_record(sink, atom);
  for (const float radius : m.radii) sink.put_f32(radius);
  for (const float charge : m.charges) sink.put_f32(charge);
  sink.put_i32(m.accessible_count);
  for (const float value : m.accessible_points) sink.put_f32(value);
  sink.put_i32(m.molecular_count);
  for (const float value : m.molecular_points) sink.put_f32(value);
  for (const float value : m.surface_charges) sink.put_f32(value);
  for (const float value : m.surface_energies) sink.put_f32(value);
  for (const std::int32_t value : m.accessible_index) sink.put_i32(value);
  // The reader tests these for zero only, to learn which grid streams follow.
  sink.put_i32(m.uniform_grid);
  sink.put_i32(m.water_grid);
  sink.put_i32(m.accessible_grid);
}

bool write_molecule(std::FILE* stream, const tk::qscore_molecule& m) {
  tk::ByteSink sink;
  put_fixed_part(sink, m);
  const std::vector<unsigned char>& bytes = sink.bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
  // Grids must go out in the order read_grids expects: uniform, water, accessible. Nothing in this
  // file's own layout labels them.
  for (const int grid : {m.uniform_grid, m.water_grid, m.accessible_grid})
    if (grid != 0 && vq_write_grid_stream(stream, grid) != 1) return false;
  // Buffered bytes can still fail to reach the file, so success is reported only after the flush.
  return std::fflush(stream) == 0;
}

}  // namespace

// The index pointer is optional; without it the molecule still takes a slot. The fixed part is
// read before the grids because its handles decide how many grid streams to expect.
int read_qscore_molecule(const char* path, int* index) {
  if (path == nullptr) return 0;
  tk::RegisteredFile file(path, "rb");
  if (!file) {
    std::printf("Cannot open file %s\n", path);
    return 0;
  }
  tk::qscore_molecule molecule;
  QscoreFileReader reader(file.get());
  if (!read_fixed_part(reader, molecule)) {
    error_printf("read_qscore_molecule: %s ends early or holds counts beyond its end\n", path);
    return 0;
  }
  // On failure read_grids has already deleted the grids it created, so nothing is left to undo
  // here.
  if (!read_grids(file.get(), molecule)) {
    error_printf("read_qscore_molecule: a grid of %s cannot be read\n", path);
    return 0;
  }
  // The slot is taken last, after every step that can refuse the file.
  const int slot = tk::take_qscore_molecule_slot(std::move(molecule));
  if (index != nullptr) *index = slot;
  return 1;
}

int write_qscore_molecule(const char* path, int index) {
  // The index is checked before the file is opened, because mode "wb" empties an existing file.
  const tk::qscore_molecule* molecule = tk::find_qscore_molecule(index);
  if (molecule == nullptr || path == nullptr) return 0;
  tk::RegisteredFile file(path, "wb");
  if (!file) {
    std::printf("Cannot open file %s\n", path);
    return 0;
  }
  if (write_molecule(file.get(), *molecule)) return 1;
  error_printf("write_qscore_molecule: %s cannot be written whole\n", path);
  // A file the reader would refuse is not left behind.
  const bool opened_here = file.opened_here();
  // The file is closed before it is removed, since some platforms refuse to delete an open file.
  file.close();
  if (opened_here) std::remove(path);
  return 0;
}
