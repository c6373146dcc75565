/*
 * Computes SHA-1 digests over data that arrives in pieces. The state holds five chaining words and
 * a queue for bytes that do not yet fill a block; feeding and finishing both hand full blocks to
 * the compression step, which updates the words. The calls must run in the order init, any number
 * of updates, end, because end pads the message and then wipes the state.
 */
#include <bit>

#include <cstring>

#include "runtime/big_endian.h"
#include "runtime/digest_engines.h"
#include "runtime/hashing.h"

namespace vlt::digest {
namespace {

std::uint32_t mix(int step, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  // Bitwise choice: where b has a 1 the bit comes from c, elsewhere from d.
  if (step < 20) return (b & c) | (~b & d);
  if (step < 40) return b ^ c ^ d;
  // Bitwise majority: a result bit is 1 when at least two of the three inputs have it set.
  if (step < 60) return (b & c) | (b & d) | (c & d);
  return b ^ c ^ d;
}

std::uint32_t roundConstant(int step) {
  if (step < 20) return 0x5A827999;
  if (step < 40) return 0x6ED9EBA1;
  if (step < 60) return 0x8F1BBCDC;
  return 0xCA62C1D6;
}

void compress(std::uint32_t (&words)[5], std::span<const std::uint8_t, kBlockBytes> block) {
  std::uint32_t w[80];
  for (int t = 0; t < 16; ++t) v3LoadBE32(&w[t], block.data() + 4 * t);
  // Stretches the 16 message words to 80, each from four earlier ones; w[16] comes from w[13],
  // w[8], w[2] and w[0]. The order must be ascending, since later words read earlier results.
  for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = words[0], b = words[1], c = words[2], d = words[3], e = words[4];
  for (int t = 0; t < 80; ++t) {
    const std::uint32_t next = std::rotl(a, 5) + mix(t, b, c, d) + e + w[t] + roundConstant(t);
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  // Adding to the old words, rather than replacing them, chains the blocks and keeps the step from
  // being run backwards.
  words[0] += a;
  words[1] += b;
  words[2] += c;
  words[3] += d;
  words[4] += e;
}

}  // namespace

void sha1Start(Sha1State& state) {
  state = Sha1State{{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, {}};
}

void sha1Feed(Sha1State& state, std::span<const std::uint8_t> data) {
  feedBlocks(state.queue, data, [&](auto block) { compress(state.words, block); });
}

void sha1Finish(Sha1State& state, std::span<std::uint8_t, kSha1Bytes> digest) {
  std::uint8_t length[8];
  // The padding carries the message length in bits, so 3 bytes give 24. It is taken before
  // padBlocks so that it covers the message alone.
  const std::uint64_t bits = state.queue.total * 8;
  v3SaveBE64(length, &bits);
  padBlocks(state.queue, length, [&](auto block) { compress(state.words, block); });
  for (int i = 0; i < 5; ++i) v3SaveBE32(digest.data() + 4 * i, &state.words[i]);
}

}  // namespace vlt::digest

using vlt::digest::Sha1State;

int v3SHA1Init(void** state) {
  return vlt::digest::createState<Sha1State>(state, vlt::digest::sha1Start);
}

int v3SHA1Update(void* state, const void* data, std::uint64_t length) {
  if (state == nullptr || (data == nullptr && length != 0)) return -4;
  vlt::digest::sha1Feed(*static_cast<Sha1State*>(state),
                        {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)});
  return 0;
}

int v3SHA1End(HashDigest* digest, void* state) {
  // Cleared before the state is checked, so a call that fails on a null state leaves zeros and no
  // stale digest.
  if (digest != nullptr) *digest = HashDigest{};
  if (digest == nullptr || state == nullptr) return -4;
  vlt::digest::sha1Finish(
      *static_cast<Sha1State*>(state),
      std::span<std::uint8_t, vlt::digest::kSha1Bytes>(digest->bytes, vlt::digest::kSha1Bytes));
  explicit_bzero(state, sizeof(Sha1State));  // the state may have absorbed key bytes
  return 0;
}
