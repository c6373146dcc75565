// Molecules decoded from the bit stream of "test.bin". Nothing read is
// trusted: every count and width is checked against the bits that remain
// before room is made for what it counts, and a molecule is changed only
// once all of it has been decoded.

#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/file_io/little_endian_bytes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/binary_files/packed_bit_stream.h"
#include "toolkit/molecules/binary_files/packed_molecule.h"

namespace vlt::toolkit {

namespace {

// The fixed fields that follow the element codes: the resolution, each
// axis's minimum and width, and the bond count's width.
constexpr std::int64_t kFixedTailBits = 32 + 3 * (32 + kPackedWidthBits) + kPackedWidthBits;

// Staging area for one molecule. The coordinates are interleaved as x, y, z per atom, and each
// bond takes three ints, so the bond count is the size divided by 3.
struct Decoded {
  std::string name;
  int n = 0;
  std::vector<float> xyz;
  std::vector<int> bonds;  // first atom, second atom, order
};

bool refuse(const char* why) {
  error_printf("packed molecule refused: %s\n", why);
  return false;
}

// Takes 32 bits as the bit pattern of a float. A short stream, an infinity and a NaN all give
// false, so callers report them with one message.
bool get_float(BitReader& in, float& value) {
  std::uint32_t bits = 0;
  if (!in.get(bits, 32)) return false;
  value = std::bit_cast<float>(bits);
  return std::isfinite(value);
}

bool decode_head(BitReader& in, Decoded& out) {
  std::uint32_t marker = 0;
  if (!in.get(marker, kPackedMarkerBits)) return refuse("the stream ends inside the marker");
  if (marker != kPackedMarker) return refuse("the marker is not 1");
  for (std::uint32_t c = 0;;) {
    // Each pass uses up 8 bits, so a name without its terminating zero ends the loop at the end of
    // the stream.
    if (!in.get(c, 8)) return refuse("the stream ends inside the name");
    if (c == 0) break;
    out.name.push_back(static_cast<char>(c));
  }
  std::uint32_t width = 0, n = 0;
  if (!in.get(width, kPackedWidthBits) || !in.get(n, static_cast<int>(width)))
    return refuse("the stream ends inside the atom count");
  // The width comes from a 5-bit field, so the cast cannot turn negative; width 0 reads as 0
  // atoms.
  out.n = static_cast<int>(n);  // at most 31 bits
  // This is what bounds the 3 * n floats allocated later: an axis of width 0 takes no bits per
  // atom, so the element codes alone tie the count to the stream's size. The fixed fields take 148
  // bits, so 10 atoms need at least 40 + 148 = 188. The product is formed in 64 bits, as n can be
  // close to 2^31.
  if (in.remaining() < kPackedElementBits * std::int64_t{out.n} + kFixedTailBits)
    return refuse("the atom count is more than the stream holds");
  in.skip(kPackedElementBits * std::int64_t{out.n});  // the codes are not kept
  return true;
}

bool decode_coordinates(BitReader& in, Decoded& out) {
  float resolution = 0;
  if (!get_float(in, resolution)) return refuse("the resolution is not a finite number");
  const auto n = static_cast<std::size_t>(out.n);
  out.xyz.assign(3 * n, 0.0f);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    float minimum = 0;
    std::uint32_t width = 0;
    if (!get_float(in, minimum)) return refuse("an axis minimum is not a finite number");
    if (!in.get(width, kPackedWidthBits)) return refuse("the stream ends inside an axis width");
    // Checking the whole axis at once lets the loop below ignore the result of each get.
    if (in.remaining() < static_cast<std::int64_t>(width) * out.n) return refuse("the stream ends inside an axis");
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t q = 0;
      in.get(q, static_cast<int>(width));
      // The resolution stored in the stream is used, not the constant: with 0.005 and a minimum of
      // 1.0, q = 3 gives 1.015. With width 0 every q is 0 and all atoms lie at the minimum.
      const float value = static_cast<float>(q) * resolution + minimum;
      // Finite inputs can still overflow to infinity when a large q meets a large resolution.
      if (!std::isfinite(value)) return refuse("a coordinate is not a finite number");
      out.xyz[3 * i + axis] = value;
    }
  }
  return true;
}

// An odd value starts a new first atom (the value shifted right by one);
// the even value after it is the second atom of the current first atom.
bool decode_bonds(BitReader& in, Decoded& out) {
  std::uint32_t width = 0, m = 0;
  if (!in.get(width, kPackedWidthBits) || !in.get(m, static_cast<int>(width)))
    return refuse("the stream ends inside the bond count");
  // The extra bit is the odd/even flag, so an atom field holds twice the index, plus 1 for a first
  // atom.
  const int atom_width = static_cast<int>(width) + 1;
  // A bond takes at least one atom field and its order. With width 3 that is 4 + 2 = 6 bits, so 60
  // remaining bits allow at most 10 bonds. This limits the reservation below; bonds that also name
  // a new first atom need more, so each get in the loop is still tested.
  if (in.remaining() / (atom_width + kPackedOrderBits) < static_cast<std::int64_t>(m))
    return refuse("the bond count is more than the stream holds");
  out.bonds.reserve(3 * static_cast<std::size_t>(m));
  std::int64_t first = -1;
  for (std::uint32_t b = 0; b < m; ++b) {
    std::uint32_t value = 0, order = 0;
    if (!in.get(value, atom_width)) return refuse("the stream ends inside a bond");
    // Example: the values 5, 10, 14 (orders left out) give first atom 2, then the bonds 2-5 and
    // 2-7, since 14 is even and keeps the current first atom.
    if ((value & 1) != 0) {
      first = value >> 1;
      if (!in.get(value, atom_width)) return refuse("the stream ends inside a bond");
      if ((value & 1) != 0) return refuse("a bond has no second atom");
    }
    if (first < 0) return refuse("a bond has no first atom");
    const std::int64_t second = value >> 1;
    if (!in.get(order, kPackedOrderBits)) return refuse("the stream ends inside a bond");
    // Indices are checked against this molecule's own count, so a molecule without atoms can have
    // no bonds.
    if (first >= out.n || second >= out.n) return refuse("a bond names no atom");
    out.bonds.insert(out.bonds.end(), {static_cast<int>(first), static_cast<int>(second), static_cast<int>(order)});
  }
  return true;
}

// Whether the molecule's tables can take the arrays, so that setting them
// cannot stop half-way.
bool fits_molecule(const Decoded& decoded) {
  return (decoded.xyz.empty() || table_count(static_cast<std::int64_t>(decoded.xyz.size()), sizeof(float))) &&
         (decoded.bonds.empty() || table_count(static_cast<std::int64_t>(decoded.bonds.size()), sizeof(int)));
}

// The counts go in ahead of the arrays, whose setters are passed no length. An empty decoded name
// leaves the molecule's present name as it is.
void set_decoded(const Decoded& decoded, int molecule) {
  if (!decoded.name.empty()) vq_set_molecule_name(decoded.name.c_str(), molecule);
  vq_set_molecule_atom_number(decoded.n, molecule);
  if (decoded.n > 0) vq_set_molecule_coordinates(decoded.xyz.data(), molecule);
  vq_set_molecule_bond_number(static_cast<int>(decoded.bonds.size() / 3), molecule);
  if (!decoded.bonds.empty()) vq_set_molecule_bonds(decoded.bonds.data(), molecule);
}

}  // namespace

std::optional<PackedStream> packed_stream_of_file(std::span<const unsigned char> file) {
  ByteCursor cursor(file);
  std::int32_t length = 0;
  // The length does not count its own four bytes. Bytes beyond it are accepted and ignored.
  if (!cursor.take_i32(length) || length < 1 || length > cursor.remaining()) {
    push_error("packed molecule file refused: its length is not that of its stream\n");
    return std::nullopt;
  }
  PackedStream stream;
  const auto bytes = static_cast<std::size_t>(length);
  // Rounded up to whole words: 5 bytes need 2 words, the unused bytes of the last one staying 0.
  stream.words.assign((bytes + 3) / 4, 0);
  for (std::size_t i = 0; i < bytes; ++i) stream.words[i / 4] |= std::uint32_t{file[4 + i]} << (8 * (i % 4));
  // This counts padding too: after the last bond of a file made by packed_file_bytes, 1 to 8 bits
  // remain. A caller decoding molecule after molecule therefore cannot wait for the position to
  // reach bit_count; fewer bits than a marker takes mean the end.
  stream.bit_count = 8 * static_cast<std::int64_t>(length);
  return stream;
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_packed_molecule(int molecule, const std::uint32_t* words, std::int64_t* bit_position, std::int64_t bit_count) {
  if (tk::checked_molecule(molecule) == nullptr) return -1;
  if (words == nullptr || bit_position == nullptr || bit_count < 0) return 0;
  if (*bit_position < 0 || *bit_position > bit_count) {
    tk::refuse("the position lies outside the stream");
    return 0;
  }
  // Rounded up, so a stream of 33 bits spans 2 words.
  const auto word_count = static_cast<std::size_t>((bit_count + 31) / 32);
  tk::BitReader in(std::span<const std::uint32_t>(words, word_count), *bit_position, bit_count);
  tk::Decoded decoded;
  if (!tk::decode_head(in, decoded) || !tk::decode_coordinates(in, decoded) || !tk::decode_bonds(in, decoded)) return 0;
  if (!tk::fits_molecule(decoded)) return 0;
  // No failure is returned from here on, so the molecule and the caller's position change
  // together.
  tk::set_decoded(decoded, molecule);
  *bit_position = in.position();
  return 1;
}
