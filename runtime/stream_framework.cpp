/*
 * Runs a coder's operations under the stream's lock and keeps track of the stream's status. Init
 * stores the six operations and makes the stream ready, each coding call appends to the buffer
 * through the one that fits the mode, and the end call finishes the output and releases the coder
 * state and the lock. An error in between marks the stream failed, after which only the end call
 * does useful work.
 */
#include "runtime/memory_blocks.h"
#include "runtime/stream_coders.h"

namespace {

constexpr std::uint64_t kOutputStart = 4096;
constexpr std::uint64_t kOutputGrowth = 4096;

// The coder's init must set coder_state: if it stays null, the stream counts as inactive and
// coding calls give -2.
bool isActive(const v3Stream& stream) {
  return (stream.status == kV3StreamReady || stream.status == kV3StreamRunning) &&
         stream.coder_state != nullptr;
}

v3CoderEndFunction endOperation(const v3Stream& stream) {
  if (stream.mode == kV3Encode) return stream.encode_end;
  if (stream.mode == kV3Decode) return stream.decode_end;
  return nullptr;
}

// Closing releases everything the stream owns; the caller holds its lock.
int closeStream(v3Stream& stream) {
  stream.status = kV3StreamEnded;
  v3MemFree(stream.coder_state);
  stream.coder_state = nullptr;
  // The lock is released before it is freed, and the stream is not touched afterwards.
  v3MutexUnlock(&stream.lock);
  v3MutexFree(&stream.lock);
  return 0;
}

int unlocked(v3Stream& stream, int result) {
  v3MutexUnlock(&stream.lock);
  return result;
}

}  // namespace

int v3CompressInit(v3Buffer* buffer, v3Stream* stream, v3CoderInitFunction encode_init,
                   v3CoderCodeFunction encode, v3CoderEndFunction encode_end,
                   v3CoderInitFunction decode_init, v3CoderCodeFunction decode,
                   v3CoderEndFunction decode_end, int mode, int level, void* parameters) {
  if (buffer == nullptr || stream == nullptr || encode_init == nullptr || encode == nullptr ||
      encode_end == nullptr || decode_init == nullptr || decode == nullptr ||
      decode_end == nullptr) {
    return -1;
  }
  if (mode != kV3Encode && mode != kV3Decode) return -1;
  if (v3MutexLock(&stream->lock, kV3MutexWait) != 0) return -1;
  // This field is read before anything here sets it, so a new stream must start out zeroed. A
  // non-null value means the stream is still open, and -2 protects its state.
  if (stream->coder_state != nullptr) return unlocked(*stream, -2);
  // A buffer the caller created already is used as it is.
  if (v3BufferCreate(buffer, kOutputStart, kV3BufferQueue, kOutputGrowth, nullptr, 0) == -1) {
    return unlocked(*stream, -3);
  }
  const v3CoderInitFunction init = mode == kV3Encode ? encode_init : decode_init;
  if (const int error = init(stream, level, parameters); error != 0) {
    // A failed init also frees a buffer that the caller had created beforehand.
    v3BufferFree(buffer);
    v3MutexUnlock(&stream->lock);
    v3MutexFree(&stream->lock);
    return error;
  }
  stream->status = kV3StreamReady;
  stream->level = level;
  stream->mode = mode;
  stream->encode_init = encode_init;
  stream->encode = encode;
  stream->encode_end = encode_end;
  stream->decode_init = decode_init;
  stream->decode = decode;
  stream->decode_end = decode_end;
  return unlocked(*stream, 0);
}

int v3Compress(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length) {
  if (buffer == nullptr || stream == nullptr || data == nullptr) return -1;
  if (v3MutexLock(&stream->lock, kV3MutexWait) != 0) return -1;
  if (!isActive(*stream)) return unlocked(*stream, -2);
  const v3CoderCodeFunction code = stream->mode == kV3Encode ? stream->encode : stream->decode;
  const int error = code(buffer, stream, data, length);
  // The coder's own error code goes back unchanged, such as kV3Bzip2OverLimit, while the failed
  // status makes further coding calls give -2.
  stream->status = error == 0 ? kV3StreamRunning : kV3StreamFailed;
  return unlocked(*stream, error);
}

int v3CompressEnd(v3Buffer* buffer, v3Stream* stream) {
  if (buffer == nullptr || stream == nullptr) return -1;
  if (v3MutexLock(&stream->lock, kV3MutexWait) != 0) return -1;
  const v3CoderEndFunction end = endOperation(*stream);
  if (stream->status == kV3StreamFailed) {
    // A stream that never got a coder has nothing for its end operation.
    if (end != nullptr && stream->coder_state != nullptr) end(buffer, stream);
    return closeStream(*stream);
  }
  if (!isActive(*stream)) {
    stream->status = kV3StreamFailed;
    return unlocked(*stream, -2);
  }
  // The end operation cannot be null here, since an active stream has passed the checks in
  // v3CompressInit. On an error nothing is released yet: the status becomes failed, and a second
  // v3CompressEnd runs the operation again, ignores its result and closes the stream.
  if (const int error = end(buffer, stream); error != 0) {
    stream->status = kV3StreamFailed;
    return unlocked(*stream, error);
  }
  return closeStream(*stream);
}
