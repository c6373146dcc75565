/*
 * Translates the work-unit header between its raw 512 bytes and the host-order fields kept beside
 * them. DecodeHeaderFields and EncodeHeaderFields mirror each other over the same offsets, built
 * on the word and float helpers. Neither side follows the other by itself: a changed field reaches
 * the bytes only through EncodeHeaderFields, and changed bytes reach the fields only through
 * DecodeHeaderFields.
 */
#include "host/work_unit_header.h"

#include <bit>
#include <cstring>

#include "runtime/big_endian.h"

namespace vlt {

// The offset is not checked; offset + 4 must stay within kHeaderSize. Bytes 00 00 03 E8 give 1000,
// which is kKindWorkUnit.
std::uint32_t LoadHeaderWord(const WorkUnitHeader& header, std::size_t offset) {
  std::uint32_t value = 0;
  v3LoadBE32(&value, header.bytes.data() + offset);
  return value;
}

void StoreHeaderWord(WorkUnitHeader& header, std::size_t offset, std::uint32_t value) {
  v3SaveBE32(header.bytes.data() + offset, &value);
}

namespace {

// Reinterprets the bits instead of converting the number: the word 0x43960000 is 300.0f, where a
// numeric conversion would give 1133903872.
float loadFloat(const WorkUnitHeader& header, std::size_t offset) {
  return std::bit_cast<float>(LoadHeaderWord(header, offset));
}

void storeFloat(WorkUnitHeader& header, std::size_t offset, float value) {
  StoreHeaderWord(header, offset, std::bit_cast<std::uint32_t>(value));
}

}  // namespace

// The signature, its marker and the identifier have no decoded field; they are used straight from
// the bytes.
void DecodeHeaderFields(WorkUnitHeader& header) {
  namespace at = header_offset;
  WorkUnitFields& f = header.fields;
  f.kind = LoadHeaderWord(header, at::kind);
  f.format_version = LoadHeaderWord(header, at::format_version);
  f.min_core_version = LoadHeaderWord(header, at::min_core_version);
  f.compressed = LoadHeaderWord(header, at::compressed);
  f.step_count = LoadHeaderWord(header, at::step_count);
  f.time_step = loadFloat(header, at::time_step);
  f.frame_interval = loadFloat(header, at::frame_interval);
  f.temperature = loadFloat(header, at::temperature);
  f.reserved_74 = LoadHeaderWord(header, at::reserved_74);
  f.reserved_78 = LoadHeaderWord(header, at::reserved_78);
  // The lengths lie 4 bytes apart in Section order, so the log's (5) is at 0x07C + 20 = 0x090 and
  // the last (6) ends where reserved_98 begins.
  for (int i = 0; i < kSectionCount; ++i) {
    f.section_length[static_cast<std::size_t>(i)] =
        LoadHeaderWord(header, at::section_lengths + 4 * static_cast<std::size_t>(i));
  }
  f.reserved_98 = LoadHeaderWord(header, at::reserved_98);
  f.compression_request = LoadHeaderWord(header, at::compression_request);
}

// Writes only the offsets named here, so all other bytes keep what they held. A field added to the
// decoder needs its line here too, or its changes never reach the bytes.
void EncodeHeaderFields(WorkUnitHeader& header) {
  namespace at = header_offset;
  const WorkUnitFields& f = header.fields;
  StoreHeaderWord(header, at::kind, f.kind);
  StoreHeaderWord(header, at::format_version, f.format_version);
  StoreHeaderWord(header, at::min_core_version, f.min_core_version);
  StoreHeaderWord(header, at::compressed, f.compressed);
  StoreHeaderWord(header, at::step_count, f.step_count);
  storeFloat(header, at::time_step, f.time_step);
  storeFloat(header, at::frame_interval, f.frame_interval);
  storeFloat(header, at::temperature, f.temperature);
  StoreHeaderWord(header, at::reserved_74, f.reserved_74);
  StoreHeaderWord(header, at::reserved_78, f.reserved_78);
  for (int i = 0; i < kSectionCount; ++i) {
    StoreHeaderWord(header, at::section_lengths + 4 * static_cast<std::size_t>(i),
                    f.section_length[static_cast<std::size_t>(i)]);
  }
  StoreHeaderWord(header, at::reserved_98, f.reserved_98);
  StoreHeaderWord(header, at::compression_request, f.compression_request);
}

// The byte order is the reverse of LoadHeaderWord's: bytes 01 02 03 04 give 0x04030201 here and
// 0x01020304 there. Widening to 32 unsigned bits first keeps a top byte of 128 or more from being
// shifted into an int's sign bit. The index is not checked.
std::uint32_t IdentifierWord(const WorkUnitHeader& header, int i) {
  const std::uint8_t* word = header.bytes.data() + header_offset::identifier + 4 * static_cast<std::size_t>(i);
  return std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 | std::uint32_t{word[2]} << 16 |
         std::uint32_t{word[3]} << 24;
}

}  // namespace vlt
