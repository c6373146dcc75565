/*
 * Computes MD5 in three steps, start, feed and finish, over a state the caller holds, and exposes
 * the same steps through functions taking an untyped state pointer. Input goes through the state's
 * block queue, which hands whole blocks to compress to update the four chaining words. Finishing
 * adds the padding and the bit length, then writes those words out as the digest. The public end
 * function wipes the state, so it needs a new start before further use.
 */
#include <array>
#include <bit>

#include <cstring>

#include "runtime/digest_engines.h"
#include "runtime/hashing.h"

namespace vlt::digest {
namespace {

// RFC 1321: T[i] is the integer part of 2^32 * |sin(i + 1)|.
constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// MD5 reads its message words and writes its digest least significant byte first.
std::uint32_t loadLE32(const std::uint8_t* bytes) {
  // Assembling from single bytes gives the same word on any host byte order and needs no
  // alignment: 01 02 03 04 becomes 0x04030201.
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void saveLE32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Combines three chaining words bit by bit. In round 0 each bit of b selects c or d, in round 1
// each bit of d selects b or c, and the other two rounds use exclusive-or forms.
std::uint32_t mix(int round, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  switch (round) {
    case 0:
      return (b & c) | (~b & d);
    case 1:
      return (b & d) | (c & ~d);
    case 2:
      return b ^ c ^ d;
    default:
      return c ^ (b | ~d);
  }
}

// Which message word step i of the 64 reads.
int wordIndex(int round, int i) {
  // Here i is the step over all 64, not within the round; whole multiples of 16 vanish in the
  // remainder. The multipliers are odd, so each round reads every word exactly once. Step 16 reads
  // word 1 and step 17 reads word 6.
  switch (round) {
    case 0:
      return i;
    case 1:
      return (5 * i + 1) % 16;
    case 2:
      return (3 * i + 5) % 16;
    default:
      return (7 * i) % 16;
  }
}

void compress(std::uint32_t (&words)[4], std::span<const std::uint8_t, kBlockBytes> block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = loadLE32(block.data() + 4 * i);
  std::uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    // The sum must be taken before the words move along, because it needs the old values of all
    // four. Unsigned addition supplies the required wrap modulo 2^32.
    const std::uint32_t sum = a + mix(round, b, c, d) + kSines[i] + x[wordIndex(round, i)];
    a = d;
    d = c;
    c = b;
    // b changes last because c has just taken its old value. Step 21 is in round 1 and uses shift
    // index 1 * 4 + 1 = 5, a rotation by 9.
    b = b + std::rotl(sum, kShifts[round * 4 + i % 4]);
  }
  // Adding the result to the previous words, instead of replacing them, chains this block to those
  // before it.
  words[0] += a;
  words[1] += b;
  words[2] += c;
  words[3] += d;
}

}  // namespace

void md5Start(Md5State& state) {
  state = Md5State{{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {}};
}

void md5Feed(Md5State& state, std::span<const std::uint8_t> data) {
  feedBlocks(state.queue, data, [&](auto block) { compress(state.words, block); });
}

void md5Finish(Md5State& state, std::span<std::uint8_t, kMd5Bytes> digest) {
  std::uint8_t length[8];
  // The queue total is in bytes, while the padding carries bits modulo 2^64, low half first. A
  // 3-byte message gives 24.
  const std::uint64_t bits = state.queue.total * 8;
  saveLE32(length, static_cast<std::uint32_t>(bits));
  saveLE32(length + 4, static_cast<std::uint32_t>(bits >> 32));
  padBlocks(state.queue, length, [&](auto block) { compress(state.words, block); });
  for (int i = 0; i < 4; ++i) saveLE32(digest.data() + 4 * i, state.words[i]);
}

}  // namespace vlt::digest

using vlt::digest::Md5State;

int v3MD5Init(void** state) {
  return vlt::digest::createState<Md5State>(state, vlt::digest::md5Start);
}

int v3MD5Update(void* state, const void* data, std::uint64_t length) {
  // A null data pointer is accepted with length 0, so an empty update succeeds.
  if (state == nullptr || (data == nullptr && length != 0)) return -4;
  vlt::digest::md5Feed(*static_cast<Md5State*>(state),
                       {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)});
  return 0;
}

int v3MD5End(HashDigest* digest, void* state) {
  // Resetting the record before the argument check means a failed call leaves no earlier digest in
  // it.
  if (digest != nullptr) *digest = HashDigest{};
  if (digest == nullptr || state == nullptr) return -4;
  vlt::digest::md5Finish(
      *static_cast<Md5State*>(state),
      std::span<std::uint8_t, vlt::digest::kMd5Bytes>(digest->bytes, vlt::digest::kMd5Bytes));
  // explicit_bzero is used because a plain memset on memory that is not read again may be
  // optimised away. The storage itself is not released here.
  explicit_bzero(state, sizeof(Md5State));  // the state may have absorbed key bytes
  return 0;
}
