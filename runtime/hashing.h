/*
 * Callers hand one algorithm's Init, Update and End functions to v3HashBegin, feed data through
 * v3HashUpdate and collect the digest with v3HashEnd. The context carries the state and the
 * functions between these calls, so the calling code stays the same for each algorithm.
 */
#pragma once
// One running context for four digest algorithms: CRC-32, MD5, SHA-1 and
// MD5 with SHA-1. Every digest is a 32-byte record, zero after the
// algorithm's own bytes.

#include <cstdint>

struct HashDigest {
  std::uint8_t bytes[32];
};

using v3HashBeginFunction = int (*)(void** state);
using v3HashUpdateFunction = int (*)(void* state, const void* data, std::uint64_t length);
using v3HashEndFunction = int (*)(HashDigest* digest, void* state);

inline constexpr int kV3HashBegun = 42;
inline constexpr int kV3HashFed = 43;
inline constexpr int kV3HashFailed = 45;

// Holds the state from a successful begin until v3HashEnd frees it and zeroes the record. A copy
// of the record shares that state, so only one of the two may be ended.
struct v3HashContext {
  void* state;
  v3HashBeginFunction begin;
  v3HashUpdateFunction update;
  v3HashEndFunction end;
  int status;
};

int v3HashBegin(v3HashContext* context, v3HashBeginFunction begin, v3HashUpdateFunction update,
                v3HashEndFunction end);
int v3HashUpdate(v3HashContext* context, const void* data, std::uint64_t length);
int v3HashEnd(HashDigest* digest, v3HashContext* context);
int v3HashEqual(const HashDigest* a, const HashDigest* b);

int v3CRC32Init(void** state);
int v3CRC32Update(void* state, const void* data, std::uint64_t length);
int v3CRC32End(HashDigest* digest, void* state);
int v3MD5Init(void** state);
int v3MD5Update(void* state, const void* data, std::uint64_t length);
int v3MD5End(HashDigest* digest, void* state);
int v3SHA1Init(void** state);
int v3SHA1Update(void* state, const void* data, std::uint64_t length);
int v3SHA1End(HashDigest* digest, void* state);
int v3MD5SHA1Init(void** state);
int v3MD5SHA1Update(void* state, const void* data, std::uint64_t length);
int v3MD5SHA1End(HashDigest* digest, void* state);

int v3Md5Stream(std::uint8_t* state16, void* output, std::uint64_t output_length, const void* seed,
                std::uint64_t seed_length);
int v3HashTest();
