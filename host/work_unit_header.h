#pragma once
// The 512-byte header of work-unit and results files. Word fields are stored
// big-endian, f32 fields as big-endian IEEE single precision. The results
// header is the work unit's header with some fields replaced, so every
// reserved byte is carried over: the raw bytes are kept beside the decoded
// fields.

#include <array>
#include <cstdint>

namespace vlt {

inline constexpr std::size_t kHeaderSize = 512;

inline constexpr std::uint32_t kKindWorkUnit = 1000;
inline constexpr std::uint32_t kKindResults = 1100;
inline constexpr std::uint32_t kKindFaultyResults = 1200;
inline constexpr std::uint32_t kFormatVersion = 101;
inline constexpr std::uint32_t kCoreVersion = 243;

// Byte offsets of the header fields.
namespace header_offset {
inline constexpr std::size_t kind = 0x000;
inline constexpr std::size_t format_version = 0x004;
inline constexpr std::size_t min_core_version = 0x008;
inline constexpr std::size_t compressed = 0x00C;
inline constexpr std::size_t signature = 0x010;          // a HashDigest, 32 bytes
inline constexpr std::size_t signature_marker = 0x030;   // 4 bytes
inline constexpr std::size_t identifier = 0x050;         // four 32-bit words, least significant byte first
inline constexpr std::size_t step_count = 0x064;
inline constexpr std::size_t time_step = 0x068;          // f32, femtoseconds
inline constexpr std::size_t frame_interval = 0x06C;     // f32, units of 0.1 ps
inline constexpr std::size_t temperature = 0x070;        // f32, kelvin
inline constexpr std::size_t reserved_74 = 0x074;
inline constexpr std::size_t reserved_78 = 0x078;
inline constexpr std::size_t section_lengths = 0x07C;    // seven words, in payload order
inline constexpr std::size_t reserved_98 = 0x098;
inline constexpr std::size_t compression_request = 0x09C;
}  // namespace header_offset

// The span signed as 0xFF: the signature and its marker.
inline constexpr std::size_t kSignedBlankOffset = 0x010;
inline constexpr std::size_t kSignedBlankLength = 36;

// Payload sections, in file order.
enum Section : int {
  kSectionZero = 0,
  kSectionArchive = 1,
  kSectionCoordinates = 2,
  kSectionKeys = 3,
  kSectionParameters = 4,
  kSectionLog = 5,
  kSectionSummary = 6,
  kSectionCount = 7,
};

// The fields the host uses, in host order.
struct WorkUnitFields {
  std::uint32_t kind = 0;
  std::uint32_t format_version = 0;
  std::uint32_t min_core_version = 0;
  std::uint32_t compressed = 0;
  std::uint32_t step_count = 0;
  float time_step = 0;
  float frame_interval = 0;
  float temperature = 0;
  std::uint32_t reserved_74 = 0;
  std::uint32_t reserved_78 = 0;
  std::array<std::uint32_t, kSectionCount> section_length{};
  std::uint32_t reserved_98 = 0;
  std::uint32_t compression_request = 0;
};

// The frame interval in ps, as the engine is given it.
inline double FrameIntervalInPicoseconds(const WorkUnitFields& fields) {
  return static_cast<double>(fields.frame_interval) / 10.0;
}

struct WorkUnitHeader {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  WorkUnitFields fields;
};

// Decodes every host field from the raw bytes.
void DecodeHeaderFields(WorkUnitHeader& header);
// Stores every host field into the raw bytes, big-endian.
void EncodeHeaderFields(WorkUnitHeader& header);

std::uint32_t LoadHeaderWord(const WorkUnitHeader& header, std::size_t offset);
void StoreHeaderWord(WorkUnitHeader& header, std::size_t offset, std::uint32_t value);

// The identifier word i (0-3), stored least significant byte first.
std::uint32_t IdentifierWord(const WorkUnitHeader& header, int i);

}  // namespace vlt
