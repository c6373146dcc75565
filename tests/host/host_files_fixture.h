#pragma once
// In-process tests of the host's file steps: a fresh Host() whose names lie
// in the test's own temporary directory, the core log there, and on request
// a random key file whose frame constants the checksums then use.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/signing_key.h"
#include "host/work_unit_header.h"
#include "runtime/hashing.h"
#include "tests/support/test_files.h"

namespace vlt_test {

inline constexpr std::size_t kOpeningConstantAt = vlt::kKeyBlockSize + vlt::kKeyMaskSize;
inline constexpr std::size_t kClosingConstantAt = kOpeningConstantAt + vlt::kFrameConstantSize;

inline std::string randomBytes(std::size_t count) {
  std::random_device seed;
  std::mt19937 generator(seed());
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

// SHA-1 of the bytes, as the 32-byte digest record (20 bytes, 12 zeros).
inline std::string sha1Digest(const std::string& bytes) {
  v3HashContext context{};
  HashDigest digest{};
  if (v3HashBegin(&context, v3SHA1Init, v3SHA1Update, v3SHA1End) != 0) return {};
  v3HashUpdate(&context, bytes.data(), bytes.size());
  v3HashEnd(&digest, &context);
  return std::string(reinterpret_cast<const char*>(digest.bytes), sizeof digest.bytes);
}

inline std::string littleEndian32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::ResetHostState();
    ASSERT_TRUE(dir_.ok());
    vlt::HostNames& names = vlt::Host().names;
    names.directory = dir_.path() + "/";
    names.suffix = "t";
    names.base = names.directory + "wudata_t";
    names.archive = names.base + ".arc";
    names.display = names.directory + "current.xyz";
    names.progress = names.directory + "wuinfo_t.dat";
    names.results = names.directory + "wuresults_t.dat";
    vlt::OpenCoreLog();
    ASSERT_TRUE(vlt::Host().log_open);
  }

  void TearDown() override {
    vlt::CloseCoreLog();
    vlt::ResetHostState();
    ::unsetenv("VLTCORE_KEY_FILE");
  }

  // A random key file, read once as the reading of a work unit does, which
  // keeps its frame constants for the checksums.
  void loadFrameConstants() {
    key_ = randomBytes(vlt::kKeyFileSize);
    const std::string key_path = path("vltcore.key");
    writeFile(key_path, key_);
    ASSERT_EQ(::setenv("VLTCORE_KEY_FILE", key_path.c_str(), 1), 0);
    vlt::SigningKey key{};
    ASSERT_EQ(vlt::DeriveSigningKey(key), 0);
    vlt::FrameConstants constants;
    ASSERT_TRUE(vlt::LoadedFrameConstants(constants));
  }

  // The frame-checksum digest of bytes, from the key file's own constants.
  std::string frameDigest(const std::string& bytes) const {
    return sha1Digest(key_.substr(kOpeningConstantAt, vlt::kFrameConstantSize) + bytes +
                      key_.substr(kClosingConstantAt, vlt::kFrameConstantSize));
  }

  void setIdentifier(const std::array<std::uint32_t, 4>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string stored = littleEndian32(words[i]);
      for (std::size_t b = 0; b < 4; ++b) {
        vlt::Host().header.bytes[vlt::header_offset::identifier + 4 * i + b] = static_cast<std::uint8_t>(stored[b]);
      }
    }
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  std::string coreLog() const { return readFile(path("logfile_t.txt")); }
  const std::string& base() const { return vlt::Host().names.base; }

  TempDir dir_;
  std::string key_;
};

}  // namespace vlt_test
