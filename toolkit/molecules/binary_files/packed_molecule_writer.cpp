// Molecules packed into the bit stream of "test.bin".

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/file_io/binary_file_io.h"
#include "toolkit/molecules/atoms/list_walk.h"
#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/binary_files/packed_bit_stream.h"
#include "toolkit/molecules/binary_files/packed_molecule.h"

namespace vlt::toolkit {

namespace {

constexpr std::int64_t kLargestQuantum = INT32_MAX;  // a width field holds at most 31

// Gives 0 for 0, 3 for 5 and 4 for 8. A zero count or an all-zero axis thus gets width 0 and takes
// no bits beyond its width field.
int significant_bits(std::uint64_t value) { return static_cast<int>(std::bit_width(value)); }

struct Axis {
  float minimum = 0;
  int width = 0;
  std::vector<std::uint32_t> quanta;
};

// Rounded to the nearest quantum, a fraction of exactly one half down;
// nullopt past the largest quantum a width field allows.
std::optional<std::int64_t> quantum_of(float value, float minimum) {
  // Worked in double, since a float cannot hold every whole number up to the largest quantum. A
  // value of 1.013 above a minimum of 1.0 is about 2.6 steps and becomes 3.
  const double steps = (static_cast<double>(value) - minimum) / static_cast<double>(kPackedResolution);
  // Written as a negated range so that a NaN is refused as well. The limit allows a spread of
  // about 10.7 million Angstrom on one axis.
  if (!(steps >= 0 && steps <= static_cast<double>(kLargestQuantum))) return std::nullopt;
  const double whole = std::floor(steps);
  const std::int64_t q = static_cast<std::int64_t>(whole) + (steps - whole > 0.5 ? 1 : 0);
  return q <= kLargestQuantum ? std::optional<std::int64_t>(q) : std::nullopt;
}

std::optional<Axis> pack_axis(std::span<const float> xyz, int axis, int n) {
  Axis packed;
  // Without atoms the axis keeps minimum 0 and width 0, and is still written, because the reader
  // expects three axes.
  if (n == 0) return packed;
  packed.minimum = xyz[static_cast<std::size_t>(axis)];
  for (int i = 0; i < n; ++i) packed.minimum = std::min(packed.minimum, xyz[static_cast<std::size_t>(3 * i + axis)]);
  std::int64_t largest = 0;
  for (int i = 0; i < n; ++i) {
    const std::optional<std::int64_t> q = quantum_of(xyz[static_cast<std::size_t>(3 * i + axis)], packed.minimum);
    if (!q) return std::nullopt;
    packed.quanta.push_back(static_cast<std::uint32_t>(*q));
    largest = std::max(largest, *q);
  }
  // The width of the largest rounded value, which may be one more than
  // that of the range cut toward zero.
  packed.width = significant_bits(static_cast<std::uint64_t>(largest));
  return packed;
}

// Everything put_parts needs for one molecule, checked beforehand so that writing has no failure
// path. The axes are in x, y, z order and bond_width is the width of the bond count field.
struct PackedParts {
  std::string name;
  int n = 0;
  std::vector<int> codes;
  std::vector<Axis> axes;
  std::vector<int> bonds;  // first atom, second atom, order
  int bond_width = 0;
};

bool refuse(int molecule, const char* why) {
  error_printf("molecule %d not packed: %s\n", molecule, why);
  return false;
}

std::string name_of(int molecule) {
  const int length = vq_get_molecule_name_length(molecule);
  if (length < 1) return {};
  // One character more than the length leaves room for the terminator, which the resize below cuts
  // off again; put_parts writes its own. A name that cannot be read becomes an empty one and does
  // not refuse the molecule.
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  if (vq_get_molecule_name(name.data(), molecule) != 1) return {};
  name.resize(static_cast<std::size_t>(length));
  return name;
}

std::vector<int> element_codes(int molecule, int n) {
  std::vector<int> codes;
  for (int i = 0; i < n; ++i) {
    // Zero-filled, so a call that writes nothing leaves an empty name, which gets code 0.
    char name[8] = {};
    // At most 5 bytes: the name and its terminator as the record holds it.
    vq_get_molecule_atom_name(name, i, 5, molecule);
    codes.push_back(packed_element_code(name));
  }
  return codes;
}

bool gather_bonds(int molecule, PackedParts& parts) {
  int m = 0;
  // Having no bonds is not a refusal: bond_width stays 0, and the record ends after that width
  // field.
  if (vq_get_molecule_bond_number(&m, molecule) != 1 || m < 1 || vq_has_molecule_bonds(molecule) != 1) return true;
  parts.bonds.resize(3 * static_cast<std::size_t>(m));
  if (vq_get_molecule_bonds(parts.bonds.data(), molecule) != 1) return refuse(molecule, "its bonds cannot be read");
  int largest_atom = 0;
  for (std::size_t b = 0; b < parts.bonds.size(); b += 3) {
    const int first = parts.bonds[b], second = parts.bonds[b + 1], order = parts.bonds[b + 2];
    if (first < 0 || second < 0 || first >= parts.n || second >= parts.n)
      return refuse(molecule, "a bond names no atom");
    // The order field has 2 bits, so a larger order would not fit.
    if (order < 0 || order > 3) return refuse(molecule, "a bond order is outside 0-3");
    // For a single bond between atoms 0 and 9 the count needs 1 bit but index 9 needs 4. The width
    // becomes 4 and atom fields get 5 bits, enough for 2 * 9 + 1 = 19.
    largest_atom = std::max({largest_atom, first, second});
  }
  // The count field's width also sets the atom fields' width (one more), so
  // it must cover the largest atom index, not only the bond count.
  parts.bond_width = std::max(significant_bits(static_cast<std::uint32_t>(m)),
                              significant_bits(static_cast<std::uint32_t>(largest_atom)));
  return true;
}

bool gather(int molecule, PackedParts& parts) {
  parts.name = name_of(molecule);
  // An atom count that cannot be read is taken as 0, after which any bond is refused as naming no
  // atom.
  if (vq_get_molecule_atom_number(&parts.n, molecule) != 1 || parts.n < 0) parts.n = 0;
  parts.codes = element_codes(molecule, parts.n);
  std::vector<float> xyz(3 * static_cast<std::size_t>(parts.n));
  if (parts.n > 0 && vq_get_molecule_coordinates(xyz.data(), molecule) != 1)
    return refuse(molecule, "its atoms have no coordinates");
  // Tested before the axes are packed, because comparisons with a NaN are false and would make the
  // minimum depend on the order of the atoms.
  if (!std::all_of(xyz.begin(), xyz.end(), [](float v) { return std::isfinite(v); }))
    return refuse(molecule, "a coordinate is not finite");
  for (int axis = 0; axis < 3; ++axis) {
    std::optional<Axis> packed = pack_axis(xyz, axis, parts.n);
    if (!packed) return refuse(molecule, "its coordinates spread too far for the packed widths");
    parts.axes.push_back(std::move(*packed));
  }
  return gather_bonds(molecule, parts);
}

void put_float(BitWriter& out, float value) { out.put(std::bit_cast<std::uint32_t>(value), 32); }

// The order and widths here must match decode_head, decode_coordinates and decode_bonds step by
// step, since the stream has no field tags: one bit of difference shifts everything after it,
// including later molecules.
void put_parts(BitWriter& out, const PackedParts& parts) {
  out.put(kPackedMarker, kPackedMarkerBits);
  // The cast keeps a negative char from being sign-extended to 32 bits, which would not fit the
  // 8-bit field.
  for (const char c : parts.name) out.put(static_cast<unsigned char>(c), 8);
  out.put(0, 8);
  const int count_width = significant_bits(static_cast<std::uint32_t>(parts.n));
  out.put(static_cast<std::uint32_t>(count_width), kPackedWidthBits);
  out.put(static_cast<std::uint32_t>(parts.n), count_width);
  for (const int code : parts.codes) out.put(static_cast<std::uint32_t>(code), kPackedElementBits);
  // Stored with each molecule, as the reader scales by this value.
  put_float(out, kPackedResolution);
  for (const Axis& axis : parts.axes) {
    put_float(out, axis.minimum);
    out.put(static_cast<std::uint32_t>(axis.width), kPackedWidthBits);
    for (const std::uint32_t q : axis.quanta) out.put(q, axis.width);
  }
  const auto m = static_cast<std::uint32_t>(parts.bonds.size() / 3);
  out.put(static_cast<std::uint32_t>(parts.bond_width), kPackedWidthBits);
  out.put(m, parts.bond_width);
  const int atom_width = parts.bond_width + 1;
  int current = -1;
  for (std::size_t b = 0; b < parts.bonds.size(); b += 3) {
    // Only neighbouring bonds share a first atom; unsorted bonds still decode, with the first atom
    // written again. The bonds 0-1, 0-2 and 1-2 of orders 1, 2 and 1 become 1, 2, (1), 4, (2), 3,
    // 4, (1), with orders in brackets: five atom fields of 3 bits and three orders of 2, 21 bits
    // in all.
    if (parts.bonds[b] != current) {
      current = parts.bonds[b];
      out.put(2 * static_cast<std::uint32_t>(current) + 1, atom_width);
    }
    out.put(2 * static_cast<std::uint32_t>(parts.bonds[b + 1]), atom_width);
    out.put(static_cast<std::uint32_t>(parts.bonds[b + 2]), kPackedOrderBits);
  }
}

std::vector<int> molecules_to_write(int handle) {
  std::vector<int> molecules;
  int list = handle;
  if (!is_list(handle)) {
    list = vq_make_list();
    vq_add_to_list(handle, list);
  }
  for (const int item : walk_list_items(list))
    if (object_type_tag(item) == kMoleculeTag) molecules.push_back(item);
  return molecules;
}

}  // namespace

int packed_element_code(const char* atom_name) {
  if (atom_name == nullptr || atom_name[0] == '\0') return 0;
  // The name is not empty here, so its second character is at worst the terminator, which matches
  // none of the letters tested below.
  char name[3] = {atom_name[0], atom_name[1], '\0'};
  to_upper_in_place(name);
  const char second = name[1];
  // The second letter is tried before the single-letter code applies: "Cl1" gives 11, "CB" gives
  // 1. A name starting with a digit or a space gives 0. The codes run from 0 to 15 and so fill the
  // 4-bit field.
  switch (name[0]) {
    case 'C':
      return second == 'L' ? 11 : second == 'A' ? 12 : 1;
    case 'H':
      return 2;
    case 'O':
      return 3;
    case 'N':
      return 4;
    case 'F':
      return second == 'E' ? 13 : 5;
    case 'S':
      return second == 'E' ? 10 : second == 'I' ? 14 : 6;
    case 'P':
      return 7;
    case 'B':
      return second == 'R' ? 8 : 15;
    case 'I':
      return 9;
    default:
      return 0;
  }
}

std::optional<std::vector<unsigned char>> packed_file_bytes(std::span<const int> molecules) {
  BitWriter out;
  // All molecules share one writer, so a record starts at the very next bit after the previous
  // one, not at a byte boundary. A single refused molecule refuses the whole file.
  for (const int molecule : molecules) {
    PackedParts parts;
    if (!gather(molecule, parts)) return std::nullopt;
    put_parts(out, parts);
  }
  // With no molecules this is one zero byte, so the file is still made, with a length of 1.
  std::vector<unsigned char> stream = out.stream_bytes();
  if (stream.size() > INT32_MAX) {
    push_error("packed molecules are too long for the length field\n");
    return std::nullopt;
  }
  ByteSink file;
  // The length covers the stream alone, without these four bytes, as packed_stream_of_file
  // expects.
  file.put_i32(static_cast<std::int32_t>(stream.size()));
  file.put_bytes(stream.data(), stream.size());
  return std::move(file.bytes());
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_packed_molecule(int, int, int handle) {
  if (!tk::is_live_object(handle)) return -1;
  // The bytes are complete before the file is opened, so a refusal leaves an existing test.bin as
  // it was.
  const std::optional<std::vector<unsigned char>> bytes = tk::packed_file_bytes(tk::molecules_to_write(handle));
  if (!bytes) return 0;
  const tk::WriteOutcome outcome = tk::write_binary_file("test.bin", *bytes);
  if (outcome == tk::WriteOutcome::not_opened) vq_printf(0, "Cannot open file test.bin\n");
  return outcome == tk::WriteOutcome::written ? 1 : 0;
}
