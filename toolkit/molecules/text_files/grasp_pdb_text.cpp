/*
 * Builds ATOM lines in memory, each a fixed body of 54 characters followed by a tail that may
 * carry a radius and a charge. append_atom_lines fills both parts for each record; numbers go
 * through helpers that refuse any whose printed form is not exactly as wide as its columns, so
 * later fields cannot shift. The first field that does not fit is named in a queued error, and the
 * caller's text stays as it was. grasp_layout supplies the header and kind of tail for a mode.
 */
#include "toolkit/molecules/text_files/grasp_pdb_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

namespace {

// Columns 1 to 54: everything up to the end of z.
constexpr std::size_t kAtomLineBody = 54;
using AtomLine = std::array<char, kAtomLineBody>;

// The print pads on the left, so a length other than width means the number is too long. In 5
// columns 99999 fits, while 100000 prints 6 characters and is refused with nothing copied.
bool put_fixed_int(char* at, int width, int value) {
  char buffer[32];
  if (std::snprintf(buffer, sizeof buffer, "%*d", width, value) != width) return false;
  std::memcpy(at, buffer, static_cast<std::size_t>(width));
  return true;
}

// A control character would break the line or shift a reader's columns.
bool printable(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// The line's body, or the name of the field that does not fit.
const char* fill_body(const pdb_atom_record& record, AtomLine& line) {
  // The same array serves every record, so it is blanked first; otherwise a short name would keep
  // letters from the line before.
  line.fill(' ');
  std::memcpy(line.data(), "ATOM", 4);
  // A serial number of 0 leaves its columns blank.
  if (record.serial_number != 0 && !put_fixed_int(&line[6], 5, record.serial_number)) return "serial number";
  const std::string_view atom = field_text(record.atom_name);
  const std::string_view residue = field_text(record.residue_name);
  const std::string_view chain = field_text(record.chain);
  if (!printable(atom)) return "atom name";
  if (!printable(residue)) return "residue name";
  if (!printable(chain)) return "chain";
  // Indexes are one less than PDB columns: the atom name starts in column 14, the residue name in
  // 18, the chain in 22.
  atom.copy(&line[13], atom.size());
  residue.copy(&line[17], residue.size());
  chain.copy(&line[21], chain.size());
  // Only the last three digits are written, so 1234 appears as 234 and 1000 as 0. The sign takes a
  // column as well: -99 fits, -100 is refused. A residue number of 0 leaves blanks.
  if (record.residue_number != 0 && !put_fixed_int(&line[23], 3, record.residue_number % 1000))
    return "residue number";
  const float xyz[3] = {record.x, record.y, record.z};
  const char* const axes[3] = {"x coordinate", "y coordinate", "z coordinate"};
  // Three fields of 8 from index 30 end exactly at 54. With three decimals the values run from
  // -999.999 to 9999.999.
  for (std::size_t axis = 0; axis < 3; ++axis)
    if (!put_fixed_real(&line[30 + 8 * axis], 8, 3, xyz[axis])) return axes[axis];
  return nullptr;
}

// The text after column 54, or the name of the field that does not fit.
const char* fill_tail(LineTail tail, float radius, float charge, std::string& text) {
  char values[32] = {};
  switch (tail) {
    case LineTail::none:
      text.clear();
      break;
    case LineTail::narrow:
      // Radius 1.7 and charge -0.5 give "  1.70 -0.500", 13 characters. A charge of -10 would need
      // 7 columns and is refused.
      if (!put_fixed_real(values, 6, 2, radius)) return "radius";
      values[6] = ' ';
      if (!put_fixed_real(values + 7, 6, 3, charge)) return "charge";
      text.assign(values, 13);
      break;
    case LineTail::wide:
      values[0] = ' ';
      if (!put_fixed_real(values + 1, 10, 5, radius)) return "radius";
      values[11] = ' ';
      if (!put_fixed_real(values + 12, 10, 5, charge)) return "charge";
      text.assign(values, 22);
      break;
  }
  text += '\n';
  return nullptr;
}

}  // namespace

bool put_fixed_real(char* at, int width, int precision, double value) {
  // Needed because "inf" and "nan" would be padded to the right width and pass the length test.
  if (!std::isfinite(value)) return false;
  char buffer[64];
  // The test is on the rounded print: 9999.9996 with three decimals becomes 10000.000, nine
  // characters, and does not fit 8. A value longer than the buffer is cut there, but the full
  // length returned still gets it refused.
  if (std::snprintf(buffer, sizeof buffer, "%*.*f", width, precision, value) != width) return false;
  std::memcpy(at, buffer, static_cast<std::size_t>(width));
  return true;
}

GraspLayout grasp_layout(int mode) {
  constexpr std::string_view kPdbHeader = "GRASP PDB FILE\nFORMAT NUMBER=1\n";
  constexpr std::string_view kAtomHeader = "GRASP ATOM FILE\n";
  constexpr std::string_view kAtomFormatHeader = "GRASP ATOM FILE\nFORMAT NUMBER=1\n";
  switch (mode) {
    case 1: return {kPdbHeader, LineTail::narrow};
    case 2: return {kPdbHeader, LineTail::wide};
    case -1: return {kAtomHeader, LineTail::none};
    case -2: return {kAtomFormatHeader, LineTail::narrow};
    case -3: return {kAtomFormatHeader, LineTail::wide};
    // An unknown mode is not an error; it gives plain ATOM lines without header or tail.
    default: return {"", LineTail::none};
  }
}

bool append_atom_lines(std::string& text, std::span<const pdb_atom_record> records, LineTail tail,
                       const float* radii, const float* charges) {
  // Lines collect here and reach the caller's text only after the last record has fitted.
  std::string lines;
  lines.reserve(records.size() * 80);
  AtomLine body;
  std::string end;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const pdb_atom_record& record = records[i];
    const bool values = tail != LineTail::none;
    const char* unfit = fill_body(record, body);
    // The arrays are indexed only when the tail needs them, so both may be null for a tail of
    // none.
    if (unfit == nullptr) unfit = fill_tail(tail, values ? radii[i] : 0.0f, values ? charges[i] : 0.0f, end);
    if (unfit != nullptr) {
      error_printf("atom %d (%s, serial %d) cannot be written: its %s does not fit its PDB columns\n",
                   static_cast<int>(i) + 1, std::string(field_text(record.atom_name)).c_str(), record.serial_number,
                   unfit);
      return false;
    }
    lines.append(body.data(), body.size());
    lines += end;
  }
  text += lines;
  return true;
}

}  // namespace vlt::toolkit
