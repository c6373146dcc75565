#pragma once
// The bit-packed molecule file "test.bin": an i32 byte length, then a bit
// stream (least significant bit first) of one record per molecule: marker,
// name, atom count, 4-bit element codes, coordinates quantised to 0.005
// Angstrom per axis above the axis minimum, and bonds whose atom indices are
// written once per first atom.
//
// Every field is written in a width that holds it: an axis width covers the
// largest rounded value, and the bond fields' width (its count field) covers
// the largest atom index as well as the bond count. Molecules with values no
// field can hold (coordinates not finite or spread over more than 31 bits
// of quanta, bond orders outside 0-3, bonds naming no atom) refuse the file.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vlt::toolkit {

inline constexpr float kPackedResolution = 0.005f;  // Angstrom per quantum
inline constexpr std::uint32_t kPackedMarker = 1;
// Field widths in bits.
inline constexpr int kPackedMarkerBits = 24;
inline constexpr int kPackedWidthBits = 5;  // each width field, holding 0-31
inline constexpr int kPackedElementBits = 4;
inline constexpr int kPackedOrderBits = 2;

// The 4-bit element code of an atom name (its first two characters, upper-cased).
int packed_element_code(const char* atom_name);

// The whole file for these molecules (length and stream); nullopt, after a
// queued error, when a molecule cannot be packed.
std::optional<std::vector<unsigned char>> packed_file_bytes(std::span<const int> molecules);

// The stream of a file's bytes, as 32-bit words, and its length in bits;
// nullopt, after a queued error, when the length is not positive or runs
// past the bytes the file has.
struct PackedStream {
  std::vector<std::uint32_t> words;
  std::int64_t bit_count = 0;
};
std::optional<PackedStream> packed_stream_of_file(std::span<const unsigned char> file);

}  // namespace vlt::toolkit

// The first two arguments carry nothing. A list writes its molecules (other
// items are skipped); any other handle is put into a new list of its own,
// which stays. 1; 0 after "Cannot open file test.bin\n" through vq_printf
// (handle 0), or when refused, writing nothing; -1 for a handle that names
// no object.
int write_packed_molecule(int unused_first, int unused_second, int handle);

// Decodes the molecule starting at *bit_position of a stream of bit_count
// bits (the words hold at least that many) and sets the molecule's name,
// atom_number, coordinates, bond_number and bonds; *bit_position then lies
// after its last bond. 1; 0, the molecule and the position unchanged, after
// a queued error when a field runs past the stream or holds what no
// writer writes; -1 for a handle that names no molecule.
int read_packed_molecule(int molecule, const std::uint32_t* words, std::int64_t* bit_position, std::int64_t bit_count);
