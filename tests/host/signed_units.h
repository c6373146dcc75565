#pragma once
// Work units and results signed the way the format says, built by hand
// (byte offsets, SHA-1 and libbz2 called directly), so that the host's
// reader, writer and tools are checked against an independent signer.

#include <bzlib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "tests/host/host_files_fixture.h"

namespace vlt_test {

inline void putBE32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (24 - 8 * i));
}

inline std::uint32_t getBE32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

inline void putF32(std::string& bytes, std::size_t offset, float value) {
  putBE32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

// Key byte i: SHA-1 byte 16 - i of the key file's 16384-byte block, masked
// with byte i of the 16 bytes that follow the block.
inline std::string signingKeyOf(const std::string& key_file) {
  const std::string digest = sha1Digest(key_file.substr(0, vlt::kKeyBlockSize));
  std::string key(vlt::kSigningKeySize, '\0');
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<char>(digest.at(16 - i) ^ key_file.at(vlt::kKeyBlockSize + i));
  }
  return key;
}

// The 32-byte signature of a header (as it stands; 0x010-0x033 are taken
// as 0xFF here) and its uncompressed payload.
inline std::string signatureOf(const std::string& key_file, std::string header, const std::string& payload) {
  const std::string key = signingKeyOf(key_file);
  header.replace(0x010, 36, std::string(36, '\xFF'));
  return sha1Digest(key.substr(0, 8) + header.substr(0, vlt::kHeaderSize) + payload + key.substr(8, 8));
}

inline std::string bzip2(const std::string& bytes, int block_size = 9) {
  unsigned int length = static_cast<unsigned int>(bytes.size() + bytes.size() / 100 + 600);
  std::string stream(length, '\0');
  std::string input = bytes;
  if (BZ2_bzBuffToBuffCompress(stream.data(), &length, input.data(), static_cast<unsigned int>(input.size()),
                               block_size, 0, 0) != BZ_OK) {
    return {};
  }
  stream.resize(length);
  return stream;
}

// The stream decoded, or "<error>" when it is not one whole bzip2 stream of at most limit bytes.
inline std::string bunzip2(const std::string& stream, std::size_t limit) {
  std::string output(limit + 1, '\0');
  unsigned int length = static_cast<unsigned int>(output.size());
  std::string input = stream;
  if (BZ2_bzBuffToBuffDecompress(output.data(), &length, input.data(), static_cast<unsigned int>(input.size()), 0,
                                 0) != BZ_OK) {
    return "<error>";
  }
  output.resize(length);
  return output;
}

// One work unit as a signer would write it; every field may be set wrong on purpose.
struct UnitBytes {
  std::uint32_t kind = 1000;
  std::uint32_t format_version = 101;
  std::uint32_t min_core_version = 243;
  bool compressed = false;
  std::uint32_t step_count = 500;
  float time_step = 2.0f;
  float frame_interval = 0.5f;
  float temperature = 300.0f;
  std::string coordinates = std::string("     3  water\n") +
                            "     1  O      0.000000    0.000000    0.000000     1     2     3\n" +
                            "     2  H      0.957200    0.000000    0.000000     2     1\n" +
                            "     3  H     -0.239988    0.926627    0.000000     2     1\n" + '\0';
  std::string keys = std::string("ARCHIVE\nDIGITS 6\n") + '\0';
  std::string parameters = std::string("forcefield  TEST\n") + '\0';
  std::array<std::uint32_t, 7> lengths_override{};  // a non-zero entry replaces the true length
  std::uint32_t compression_request = 0;
  std::array<std::uint8_t, 16> identifier{0x78, 0x56, 0x34, 0x12, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::string stream_override;  // when set, stored in place of the compressed payload

  std::string payload() const { return coordinates + keys + parameters; }

  // Every reserved byte gets a value of its own, so a test sees each one carried.
  std::string header() const {
    std::string bytes(vlt::kHeaderSize, '\0');
    for (std::size_t at = 0x034; at < 0x050; ++at) bytes[at] = static_cast<char>(at);
    for (std::size_t at = 0x060; at < 0x064; ++at) bytes[at] = static_cast<char>(at);
    for (std::size_t at = 0x0A0; at < vlt::kHeaderSize; ++at) bytes[at] = static_cast<char>(at * 7);
    putBE32(bytes, 0x000, kind);
    putBE32(bytes, 0x004, format_version);
    putBE32(bytes, 0x008, min_core_version);
    putBE32(bytes, 0x00C, compressed ? 1 : 0);
    for (std::size_t i = 0; i < identifier.size(); ++i) bytes[0x050 + i] = static_cast<char>(identifier[i]);
    putBE32(bytes, 0x064, step_count);
    putF32(bytes, 0x068, time_step);
    putF32(bytes, 0x06C, frame_interval);
    putF32(bytes, 0x070, temperature);
    putBE32(bytes, 0x074, 0x74747474);
    putBE32(bytes, 0x078, 0x78787878);
    const std::array<std::size_t, 7> lengths{0, 0, coordinates.size(), keys.size(), parameters.size(), 0, 0};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const auto length = static_cast<std::uint32_t>(lengths_override[i] != 0 ? lengths_override[i] : lengths[i]);
      putBE32(bytes, 0x07C + 4 * i, length);
    }
    putBE32(bytes, 0x098, 0x98989898);
    putBE32(bytes, 0x09C, compression_request);
    return bytes;
  }

  std::string file(const std::string& key_file) const {
    std::string bytes = header();
    bytes.replace(0x010, 32, signatureOf(key_file, bytes, payload()));
    if (!compressed) return bytes + payload();
    return bytes + (stream_override.empty() ? bzip2(payload()) : stream_override);
  }
};

// A host test with a random key file in place, as VLTCORE_KEY_FILE names it.
class SignedUnitTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    loadFrameConstants();
  }

  std::string unitPath() const { return base() + ".dat"; }
  void writeUnit(const UnitBytes& unit) { writeFile(unitPath(), unit.file(key_)); }
};

}  // namespace vlt_test
