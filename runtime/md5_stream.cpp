/*
 * Generates bytes by repeatedly replacing a 16-byte state with its own MD5 and copying out each
 * new state. A seed, when given, is hashed in first, so a call can seed, generate or do both, and
 * the next call continues from the state left behind.
 */
#include <algorithm>

#include "runtime/digest_engines.h"
#include "runtime/hashing.h"

namespace {

using vlt::digest::kMd5Bytes;

void md5Into(std::uint8_t* state16, std::span<const std::uint8_t> seed) {
  vlt::digest::Md5State md5{};
  vlt::digest::md5Start(md5);
  vlt::digest::md5Feed(md5, {state16, kMd5Bytes});
  vlt::digest::md5Feed(md5, seed);
  vlt::digest::md5Finish(md5, std::span<std::uint8_t, kMd5Bytes>(state16, kMd5Bytes));
}

}  // namespace

int v3Md5Stream(std::uint8_t* state16, void* output, std::uint64_t output_length, const void* seed,
                std::uint64_t seed_length) {
  if (state16 == nullptr || (output == nullptr && seed == nullptr)) return -1;
  if (seed != nullptr)
    md5Into(state16,
            {static_cast<const std::uint8_t*>(seed), static_cast<std::size_t>(seed_length)});
  if (output == nullptr) return 0;
  auto* out = static_cast<std::uint8_t*>(output);
  for (std::uint64_t produced = 0; produced < output_length;) {
    md5Into(state16, {});
    // A short last block discards its unused bytes: a 20-byte request takes 16 and then 4, so two
    // 10-byte requests give a different stream.
    const std::uint64_t count = std::min<std::uint64_t>(kMd5Bytes, output_length - produced);
    std::copy_n(state16, count, out + produced);
    produced += count;
  }
  return 0;
}
