#pragma once
// Stream coders: a framework that drives a coder (a set of six operations)
// in encode or decode mode, appending the output to a v3Buffer. The library
// supplies bzip2 (through libbz2) and base64 (RFC 4648, '=' padding, no line
// breaks).

#include <cstdint>

#include "runtime/growable_buffer.h"
#include "runtime/mutex.h"

struct v3Stream;

using v3CoderInitFunction = int (*)(v3Stream* stream, int level, void* parameters);
using v3CoderCodeFunction = int (*)(v3Buffer* buffer, v3Stream* stream, const void* data,
                                    std::uint64_t length);
using v3CoderEndFunction = int (*)(v3Buffer* buffer, v3Stream* stream);

inline constexpr int kV3StreamReady = 42;
inline constexpr int kV3StreamRunning = 43;
inline constexpr int kV3StreamEnded = 44;
inline constexpr int kV3StreamFailed = 45;

inline constexpr int kV3Encode = 179;
inline constexpr int kV3Decode = 199;

struct v3Stream {
  int status;
  int level;
  int mode;
  void* coder_state;
  v3CoderInitFunction encode_init;
  v3CoderCodeFunction encode;
  v3CoderEndFunction encode_end;
  v3CoderInitFunction decode_init;
  v3CoderCodeFunction decode;
  v3CoderEndFunction decode_end;
  v3Mutex lock;
};

int v3CompressInit(v3Buffer* buffer, v3Stream* stream, v3CoderInitFunction encode_init,
                   v3CoderCodeFunction encode, v3CoderEndFunction encode_end,
                   v3CoderInitFunction decode_init, v3CoderCodeFunction decode,
                   v3CoderEndFunction decode_end, int mode, int level, void* parameters);
int v3Compress(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length);
int v3CompressEnd(v3Buffer* buffer, v3Stream* stream);

// Decoder parameters for bzip2: decoding fails with kV3Bzip2OverLimit as soon
// as the output would pass output_limit bytes. A null parameter means no limit.
struct v3Bzip2DecodeLimit {
  std::uint64_t output_limit;
};
inline constexpr int kV3Bzip2OverLimit = -7;

int v3Bzip2EncodeInit(v3Stream* stream, int level, void* parameters);
int v3Bzip2Encode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length);
int v3Bzip2EncodeEnd(v3Buffer* buffer, v3Stream* stream);
int v3Bzip2DecodeInit(v3Stream* stream, int level, void* parameters);
int v3Bzip2Decode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length);
int v3Bzip2DecodeEnd(v3Buffer* buffer, v3Stream* stream);

int v3Base64EncodeInit(v3Stream* stream, int level, void* parameters);
int v3Base64Encode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length);
int v3Base64EncodeEnd(v3Buffer* buffer, v3Stream* stream);
int v3Base64DecodeInit(v3Stream* stream, int level, void* parameters);
int v3Base64Decode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length);
int v3Base64DecodeEnd(v3Buffer* buffer, v3Stream* stream);

int v3EncodeTest();
