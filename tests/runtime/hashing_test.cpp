/*
 * Checks CRC-32, MD5, SHA-1 and the combined MD5 and SHA-1 set behind the common v3HashContext
 * interface. Each set is three functions handed to v3HashBegin; v3HashUpdate then feeds the state,
 * and v3HashEnd writes a 32-byte record and empties the context. Known digests are compared as
 * hex, with the message given whole and in pieces, since the split must not change the result.
 * Further cases cover the order of calls, refused arguments, digest comparison, the MD5 stream and
 * the clearing of the state.
 */
#include "runtime/hashing.h"
#include "runtime/memory_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The begin, update and end functions must come from the same set, because they share a state that
// only they know the layout of.
struct Algorithm {
  const char* name;
  v3HashBeginFunction begin;
  v3HashUpdateFunction update;
  v3HashEndFunction end;
};

const Algorithm kCrc32{"CRC-32", v3CRC32Init, v3CRC32Update, v3CRC32End};
const Algorithm kMd5{"MD5", v3MD5Init, v3MD5Update, v3MD5End};
const Algorithm kSha1{"SHA-1", v3SHA1Init, v3SHA1Update, v3SHA1End};
const Algorithm kMd5Sha1{"MD5+SHA-1", v3MD5SHA1Init, v3MD5SHA1Update, v3MD5SHA1End};

// Gives two lower-case digits for each of the 32 bytes, so the result is 64 characters whatever
// the algorithm.
std::string hexOf(const HashDigest& digest) {
  std::string hex;
  for (const std::uint8_t byte : digest.bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// The 32-byte record as hex: the algorithm's bytes, then zeros.
std::string record(std::string_view hex) {
  // An MD5 text of 32 digits gains 32 zeros and a CRC-32 text of 8 gains 56. The text must not be
  // longer than 64 digits, or the unsigned subtraction wraps to a huge count.
  return std::string(hex) + std::string(64 - hex.size(), '0');
}

// Digests the message fed in pieces of at most `piece` bytes (0: one call).
std::string digestHex(const Algorithm& algorithm, std::string_view message, std::size_t piece = 0) {
  v3HashContext context{};
  EXPECT_EQ(v3HashBegin(&context, algorithm.begin, algorithm.update, algorithm.end), 0);
  // One more than the size makes a single step cover the message and keeps the step above zero,
  // without which the loop would not advance. An empty message gets no update at all, so the end
  // follows the begin directly.
  if (piece == 0) piece = message.size() + 1;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    EXPECT_EQ(v3HashUpdate(&context, message.data() + at, std::min(piece, message.size() - at)), 0);
  }
  HashDigest digest{};
  EXPECT_EQ(v3HashEnd(&digest, &context), 0);
  return hexOf(digest);
}

const std::string kMillionA(1000000, 'a');
const std::string kEighty =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

struct Vector {
  const Algorithm* algorithm;
  std::string_view message;
  std::string_view digest;
};

// The entries hold views into kEighty and kMillionA, so those strings must be defined above this
// table: objects in one source file are initialised in the order they appear.
const Vector kVectors[] = {
    {&kMd5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {&kMd5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {&kMd5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {&kMd5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {&kMd5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {&kMd5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {&kMd5, kEighty, "57edf4a22be3c955ac49da2e2107b67a"},
    {&kMd5, kMillionA, "7707d6ae4e027c70eea2a935c2296f21"},
    {&kSha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {&kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {&kSha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {&kSha1, kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {&kCrc32, "", "00000000"},
    {&kCrc32, "123456789", "cbf43926"},
};

TEST(Hashing, PublishedVectorsInOneCallAndInPieces) {
  for (const Vector& v : kVectors) {
    const std::string expected = record(v.digest);
    const std::string label =
        std::string(v.algorithm->name) + " of " + std::to_string(v.message.size()) + " bytes";
    EXPECT_EQ(digestHex(*v.algorithm, v.message), expected) << label;
    // The lengths sit around the 64-byte block of MD5 and SHA-1. At 55 bytes the padding byte and
    // the 8-byte length just fill a block, 55 + 1 + 8 = 64; 63, 64 and 65 end just before, at and
    // just after a block; 4097 is 64 whole blocks and one byte.
    for (const std::size_t piece : {1, 3, 55, 63, 64, 65, 4097}) {
      // Leaves out pieces of 1 and 3 bytes for the million-byte message to save time; the next
      // test covers single bytes.
      if (v.message.size() > 100000 && piece < 55) continue;
      EXPECT_EQ(digestHex(*v.algorithm, v.message, piece), expected)
          << label << " in pieces of " << piece;
    }
  }
}

TEST(Hashing, SingleByteUpdatesOfTheMillionAMessage) {
  EXPECT_EQ(digestHex(kSha1, kMillionA, 1), record("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
  EXPECT_EQ(digestHex(kMd5, kMillionA, 1), record("7707d6ae4e027c70eea2a935c2296f21"));
}

// MD5 fills the first 16 bytes and SHA-1 the other 16, so the last 4 of its 20 bytes are dropped.
// All 32 bytes are in use, which is why no zeros are added to the expected text.
TEST(Hashing, CombinedSetHoldsMd5ThenTheStartOfSha1) {
  for (const std::string_view message : {std::string_view("abc"), std::string_view(kMillionA)}) {
    const std::string md5 = digestHex(kMd5, message).substr(0, 32);
    const std::string sha1 = digestHex(kSha1, message).substr(0, 32);
    EXPECT_EQ(digestHex(kMd5Sha1, message, 1000), md5 + sha1);
  }
  EXPECT_EQ(digestHex(kMd5Sha1, "abc"),
            "900150983cd24fb0d6963f7d28e17f72a9993e364706816aba3e25717850c26c");
}

TEST(Hashing, ContextStatusFollowsItsLife) {
  v3HashContext context{};
  ASSERT_EQ(v3HashBegin(&context, v3SHA1Init, v3SHA1Update, v3SHA1End), 0);
  EXPECT_EQ(context.status, kV3HashBegun);
  EXPECT_NE(context.state, nullptr);
  ASSERT_EQ(v3HashUpdate(&context, "ab", 2), 0);
  EXPECT_EQ(context.status, kV3HashFed);
  HashDigest digest{};
  ASSERT_EQ(v3HashEnd(&digest, &context), 0);
  // The end returns the context to its unused state, and the begin below relies on that to run
  // another algorithm in the same context.
  EXPECT_EQ(context.status, 0);
  EXPECT_EQ(context.state, nullptr);
  EXPECT_EQ(context.update, nullptr);

  ASSERT_EQ(v3HashBegin(&context, v3MD5Init, v3MD5Update, v3MD5End), 0);
  ASSERT_EQ(v3HashUpdate(&context, "abc", 3), 0);
  ASSERT_EQ(v3HashEnd(&digest, &context), 0);
  EXPECT_EQ(hexOf(digest), record("900150983cd24fb0d6963f7d28e17f72"));
}

// Calls out of order give -1 and null arguments give -4.
TEST(Hashing, NeverBegunAndNullArgumentsAreRefused) {
  v3HashContext context{};
  HashDigest digest{};
  EXPECT_EQ(v3HashUpdate(&context, "abc", 3), -1);
  EXPECT_EQ(v3HashEnd(&digest, &context), -1);
  EXPECT_EQ(v3HashBegin(nullptr, v3MD5Init, v3MD5Update, v3MD5End), -4);
  EXPECT_EQ(v3HashBegin(&context, v3MD5Init, nullptr, v3MD5End), -4);
  EXPECT_EQ(v3HashUpdate(nullptr, "abc", 3), -4);
  EXPECT_EQ(v3HashEnd(nullptr, &context), -4);
  EXPECT_EQ(v3HashEnd(&digest, nullptr), -4);

  ASSERT_EQ(v3HashBegin(&context, v3CRC32Init, v3CRC32Update, v3CRC32End), 0);
  // A null pointer is refused even with length 0, and the context stays usable: the end below
  // still succeeds, and only the second end is out of order.
  EXPECT_EQ(v3HashUpdate(&context, nullptr, 0), -4);
  EXPECT_EQ(v3HashEnd(&digest, &context), 0);
  EXPECT_EQ(v3HashEnd(&digest, &context), -1);
}

int failingBegin(void** state) {
  *state = nullptr;
  // v3HashBegin hands this code on unchanged, and -3 differs from the -1 and -4 it could be
  // confused with.
  return -3;
}

TEST(Hashing, FailedBeginMarksTheContextFailed) {
  v3HashContext context{};
  EXPECT_EQ(v3HashBegin(&context, failingBegin, v3MD5Update, v3MD5End), -3);
  EXPECT_EQ(context.status, kV3HashFailed);
  EXPECT_EQ(v3HashUpdate(&context, "abc", 3), -1);
}

TEST(Hashing, DigestsDifferingOnlyInTheLastByteAreUnequal) {
  HashDigest a{};
  for (std::size_t i = 0; i < sizeof a.bytes; ++i) a.bytes[i] = static_cast<std::uint8_t>(i + 1);
  HashDigest b = a;
  EXPECT_EQ(v3HashEqual(&a, &b), 1);
  // Changes one bit of the last byte, so a comparison that stopped short of 32 bytes would call
  // the two equal. The later change to byte 0 covers the other end.
  b.bytes[31] ^= 0x80;
  EXPECT_EQ(v3HashEqual(&a, &b), 0);
  b = a;
  b.bytes[0] ^= 0x01;
  EXPECT_EQ(v3HashEqual(&a, &b), 0);
}

// Each block is MD5 of the state before it, and the seed is folded in first.
TEST(Hashing, Md5StreamFeedsEachDigestBack) {
  std::uint8_t state[16] = {};
  std::uint8_t output[20] = {};
  ASSERT_EQ(v3Md5Stream(state, output, sizeof output, "seed", 4), 0);

  // The first digest is taken over 20 bytes, the 16 zero bytes of the state followed by the seed;
  // later ones cover just the 16 bytes of the digest before.
  std::string expected_state = std::string(16, '\0') + "seed";
  std::string produced;
  for (int block = 0; block < 3; ++block) {
    v3HashContext context{};
    ASSERT_EQ(v3HashBegin(&context, v3MD5Init, v3MD5Update, v3MD5End), 0);
    ASSERT_EQ(v3HashUpdate(&context, expected_state.data(), expected_state.size()), 0);
    HashDigest digest{};
    ASSERT_EQ(v3HashEnd(&digest, &context), 0);
    expected_state.assign(reinterpret_cast<const char*>(digest.bytes), 16);
    // Block 0 only mixes in the seed and is not output. Blocks 1 and 2 supply 32 bytes, of which
    // the 20 requested are used and the last 12 dropped, while the state keeps the whole third
    // digest.
    if (block > 0) produced += expected_state;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state), 16), expected_state);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output), 20), produced.substr(0, 20));

  EXPECT_EQ(v3Md5Stream(nullptr, output, 4, "x", 1), -1);
  EXPECT_EQ(v3Md5Stream(state, nullptr, 4, nullptr, 0), -1);
}

TEST(Hashing, SelfTestPasses) { EXPECT_EQ(v3HashTest(), 0); }

}  // namespace

namespace {

// The running state may hold key material: ending a digest leaves none of it
// behind in memory that is about to be freed.
TEST(HashingWipe, EndClearsTheRunningState) {
  struct Set {
    v3HashBeginFunction begin;
    v3HashUpdateFunction update;
    v3HashEndFunction end;
  };
  for (const Set& set : {Set{v3MD5Init, v3MD5Update, v3MD5End}, Set{v3SHA1Init, v3SHA1Update, v3SHA1End},
                         Set{v3MD5SHA1Init, v3MD5SHA1Update, v3MD5SHA1End}}) {
    // Calls the set's functions without a v3HashContext, because v3HashEnd sets the context's
    // state pointer to null. Here the pointer stays with the test, which can read the memory after
    // the end and must free it itself.
    void* state = nullptr;
    ASSERT_EQ(set.begin(&state), 0);
    ASSERT_EQ(set.update(state, "secret key bytes", 16), 0);
    HashDigest digest{};
    ASSERT_EQ(set.end(&digest, state), 0);
    const auto* bytes = static_cast<const unsigned char*>(state);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;  // the chaining words come first
    v3MemFree(state);
  }
}

}  // namespace
