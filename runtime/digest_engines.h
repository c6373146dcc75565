#pragma once
// The MD5 and SHA-1 engines behind the digest operations of hashing.h, shared
// by the single algorithms, their combination and the MD5 feedback generator.
// Internal to the runtime library.

#include <cstdint>
#include <new>
#include <span>

namespace vlt::digest {

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kMd5Bytes = 16;
inline constexpr std::size_t kSha1Bytes = 20;

// Bytes waiting for a whole 64-byte block, and how many bytes were fed.
struct BlockQueue {
  std::uint64_t total;
  std::uint8_t block[kBlockBytes];
};

struct Md5State {
  std::uint32_t words[4];
  BlockQueue queue;
};

struct Sha1State {
  std::uint32_t words[5];
  BlockQueue queue;
};

void md5Start(Md5State& state);
void md5Feed(Md5State& state, std::span<const std::uint8_t> data);
void md5Finish(Md5State& state, std::span<std::uint8_t, kMd5Bytes> digest);

void sha1Start(Sha1State& state);
void sha1Feed(Sha1State& state, std::span<const std::uint8_t> data);
void sha1Finish(Sha1State& state, std::span<std::uint8_t, kSha1Bytes> digest);

// Feeds bytes through the queue, running `compress` on every whole block.
template <typename Compress>
void feedBlocks(BlockQueue& queue, std::span<const std::uint8_t> data, Compress compress) {
  std::size_t held = static_cast<std::size_t>(queue.total % kBlockBytes);
  queue.total += data.size();
  if (held != 0) {
    const std::size_t taken = data.size() < kBlockBytes - held ? data.size() : kBlockBytes - held;
    for (std::size_t i = 0; i < taken; ++i) queue.block[held + i] = data[i];
    data = data.subspan(taken);
    held += taken;
    if (held < kBlockBytes) return;
    compress(std::span<const std::uint8_t, kBlockBytes>(queue.block, kBlockBytes));
  }
  while (data.size() >= kBlockBytes) {
    compress(data.first<kBlockBytes>());
    data = data.subspan(kBlockBytes);
  }
  for (std::size_t i = 0; i < data.size(); ++i) queue.block[i] = data[i];
}

// The padding shared by MD5 and SHA-1: a 1 bit, zeros up to 56 bytes into
// the last block, then the 8 length bytes that `length_bytes` supplies.
template <typename Compress>
void padBlocks(BlockQueue& queue, std::span<const std::uint8_t, 8> length_bytes,
               Compress compress) {
  std::size_t held = static_cast<std::size_t>(queue.total % kBlockBytes);
  queue.block[held++] = 0x80;
  if (held > kBlockBytes - 8) {
    for (std::size_t i = held; i < kBlockBytes; ++i) queue.block[i] = 0;
    compress(std::span<const std::uint8_t, kBlockBytes>(queue.block, kBlockBytes));
    held = 0;
  }
  for (std::size_t i = held; i < kBlockBytes - 8; ++i) queue.block[i] = 0;
  for (std::size_t i = 0; i < 8; ++i) queue.block[kBlockBytes - 8 + i] = length_bytes[i];
  compress(std::span<const std::uint8_t, kBlockBytes>(queue.block, kBlockBytes));
}

// Algorithm states come from secure memory when the platform offers it, and
// from ordinary memory otherwise; the memory is zero-filled.
void* allocateState(std::uint64_t length);

// The begin operations' common part: -4 without a place for the state, -3
// without memory, else 0 with a started state.
template <typename State, typename Start>
int createState(void** state, Start start) {
  if (state == nullptr) return -4;
  *state = nullptr;
  void* memory = allocateState(sizeof(State));
  if (memory == nullptr) return -3;
  State* created = new (memory) State{};
  start(*created);
  *state = created;
  return 0;
}

}  // namespace vlt::digest
