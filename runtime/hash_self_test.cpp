/*
 * Checks four digest algorithms against known digests of short texts, taking each through the full
 * begin, update and end sequence. The first mismatch stops the test, and its negative return value
 * tells which check failed.
 */
#include <initializer_list>
#include <string_view>

#include "runtime/hashing.h"

namespace {

// The three functions work on one private state, so they must belong to the same algorithm.
struct Algorithm {
  v3HashBeginFunction begin;
  v3HashUpdateFunction update;
  v3HashEndFunction end;
};

constexpr Algorithm kCrc32{v3CRC32Init, v3CRC32Update, v3CRC32End};
constexpr Algorithm kMd5{v3MD5Init, v3MD5Update, v3MD5End};
constexpr Algorithm kSha1{v3SHA1Init, v3SHA1Update, v3SHA1End};
constexpr Algorithm kMd5Sha1{v3MD5SHA1Init, v3MD5SHA1Update, v3MD5SHA1End};

bool digestOf(const Algorithm& algorithm, std::string_view text, HashDigest& digest) {
  v3HashContext context{};
  if (v3HashBegin(&context, algorithm.begin, algorithm.update, algorithm.end) != 0) return false;
  if (v3HashUpdate(&context, text.data(), text.size()) != 0) {
    // After a failed update the context still owns its state; ending it is what frees that state.
    v3HashEnd(&digest, &context);
    return false;
  }
  return v3HashEnd(&digest, &context) == 0;
}

// The expected digest bytes followed by zeros up to the record's 32 bytes.
bool matches(const Algorithm& algorithm, std::string_view text,
             std::initializer_list<std::uint8_t> expected) {
  HashDigest digest{};
  if (!digestOf(algorithm, text, digest)) return false;
  HashDigest wanted{};
  std::size_t i = 0;
  // The list may hold at most 32 bytes. For CRC-32 it fills 4 and leaves 28 zero, so the
  // comparison also covers the padding.
  for (const std::uint8_t byte : expected) wanted.bytes[i++] = byte;
  return v3HashEqual(&digest, &wanted) == 1;
}

}  // namespace

int v3HashTest() {
  if (!matches(kMd5, "abc",
               {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1,
                0x7f, 0x72})) {
    return -1;
  }
  if (!matches(kMd5, "message digest",
               {0xf9, 0x6b, 0x69, 0x7d, 0x7c, 0xb7, 0x93, 0x8d, 0x52, 0x5a, 0x2f, 0x31, 0xaa, 0xf1,
                0x61, 0xd0})) {
    return -2;
  }
  if (!matches(kSha1, "abc", {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                              0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d})) {
    return -3;
  }
  if (!matches(kCrc32, "123456789", {0xcb, 0xf4, 0x39, 0x26})) return -4;
  // The 16 MD5 bytes come first, then the first 16 of SHA-1's 20; the last four do not fit the
  // record.
  if (!matches(kMd5Sha1, "abc", {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f,
                                 0x7d, 0x28, 0xe1, 0x7f, 0x72, 0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06,
                                 0x81, 0x6a, 0xba, 0x3e, 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c})) {
    return -5;
  }
  return 0;
}
