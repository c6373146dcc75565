// GRASP vector files: one line per point, its position and the negated
// vector, each in 8 columns.

#include <array>
#include <string>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/text_files/grasp_pdb_text.h"
#include "toolkit/molecules/text_files/pdb_writer.h"
#include "toolkit/molecules/file_io/text_file_output.h"

namespace vlt::toolkit {

namespace {

using Triple = std::array<float, 3>;

Triple float_triple(const void* values, int i) {
  // The index is widened before it is multiplied by 3, so a large i does not overflow int.
  const auto* floats = static_cast<const float*>(values) + 3 * static_cast<std::ptrdiff_t>(i);
  return {floats[0], floats[1], floats[2]};
}

// Doubles are printed as the single-precision values they round to.
Triple double_triple(const void* values, int i) {
  const auto* doubles = static_cast<const double*>(values) + 3 * static_cast<std::ptrdiff_t>(i);
  return {static_cast<float>(doubles[0]), static_cast<float>(doubles[1]), static_cast<float>(doubles[2])};
}

// The kind tells what positions points to: 0 is an array of atom records, 1 packed floats and 2
// packed doubles. A wrong kind would read the memory as the wrong type, so write_grasp_vectors
// checks its range first.
Triple position_of(int kind, const void* positions, int i) {
  if (kind == 0) {
    const pdb_atom_record& record = static_cast<const pdb_atom_record*>(positions)[i];
    return {record.x, record.y, record.z};
  }
  return kind == 1 ? float_triple(positions, i) : double_triple(positions, i);
}

// Only kind 2 has double vectors; kind 0 pairs atom records with float vectors.
Triple vector_of(int kind, const void* vectors, int i) {
  return kind == 2 ? double_triple(vectors, i) : float_triple(vectors, i);
}

// "VECTOR", blanks to column 23, then the six fields from column 24.
bool append_vector_line(std::string& text, const Triple& position, const Triple& vector) {
  std::string line = "VECTOR" + std::string(17, ' ');
  // Because of the negation the limits are reversed for vectors: a component of -1000 prints as
  // 1000.000 and fits, while 1000 would need nine characters and is refused. A zero component
  // prints as -0.000.
  const float fields[6] = {position[0], position[1], position[2], -vector[0], -vector[1], -vector[2]};
  char field[8];
  for (int f = 0; f < 6; ++f) {
    // The line is built apart from the text, so a refusal here adds no partial line.
    if (!put_fixed_real(field, 8, 3, fields[f])) return false;
    if (f > 0) line += ' ';
    // The field has no terminator, so its length is passed explicitly. Six fields and five blanks
    // after the 23 leading characters make 76 per line.
    line.append(field, sizeof field);
  }
  text += line;
  text += '\n';
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_grasp_vectors(const char* path, int kind, const void* vectors, const void* positions, int count) {
  const char* shown = path != nullptr ? path : "";
  if (kind < 0 || kind > 2) {
    error_printf("unknown vector kind %d; %s not written\n", kind, shown);
    return 0;
  }
  // A count of 0 is valid with null arrays and writes the two header lines alone.
  if (count < 0 || (count > 0 && (vectors == nullptr || positions == nullptr))) {
    error_printf("no vectors to write to %s\n", shown);
    return 0;
  }
  std::string text = "GRASP VECTOR FILE\nFORMAT NUMBER= 1\n";
  for (int i = 0; i < count; ++i) {
    // The first vector that does not fit ends the call before write_text_file, so none of the text
    // is written. The message counts vectors from 1.
    if (!tk::append_vector_line(text, tk::position_of(kind, positions, i), tk::vector_of(kind, vectors, i))) {
      error_printf("vector %d cannot be written: a value does not fit its 8 columns\n", i + 1);
      return 0;
    }
  }
  return tk::write_text_file(path, text);
}
