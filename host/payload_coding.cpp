/*
 * Runs whole payloads through the runtime's bzip2 coders, in either direction. The output first
 * gathers in a growable queue buffer and is copied to the caller only after the stream has ended
 * without error, so a failed coding leaves the destination untouched. Both decoders share decode
 * and differ in where they copy the result; CompressBuffer drives the same runCoder with the
 * encoding steps. CoderRun owns the coder and BufferRecord the buffer, and the run always ends
 * before its buffer is released.
 */
#include "host/payload_coding.h"

#include <memory>
#include <new>

#include "host/core_log.h"
#include "runtime/growable_buffer.h"
#include "runtime/memory_blocks.h"
#include "runtime/stream_coders.h"

namespace vlt {

namespace {

constexpr std::uint64_t kBufferStart = 86016;
constexpr std::uint64_t kBufferGrowth = 20480;

// What differs between the two directions. The failure texts are printed through "%.99s", but done
// is itself the format string, so it must take two unsigned values and a double, in that order.
struct CoderSteps {
  int mode;
  const char* init_failed;
  const char* code_failed;
  const char* end_failed;
  const char* done;
};

constexpr CoderSteps kDecoding{kV3Decode, "Couldn't v3DecompressInit\n", "Couldn't v3Decompress\n",
                               "Couldn't v3DeompressEnd\n",
                               "Done: %u -> %u (decompressed %.1f percent)\n"};
constexpr CoderSteps kEncoding{kV3Encode, "Couldn't v3CompressInit\n", "Couldn't v3Compress\n",
                               "Couldn't v3CompressEnd\n",
                               "Done: %u -> %u (compressed to %.1f percent)\n"};

// The buffer's contents go before the record that describes them. This also runs after a failed
// v3BufferCreate, when the record may still be all zeros.
struct BufferRecordRelease {
  void operator()(v3Buffer* buffer) const {
    v3BufferFree(buffer);
    v3MemFree(buffer);
  }
};
using BufferRecord = std::unique_ptr<v3Buffer, BufferRecordRelease>;

BufferRecord createOutputBuffer() {
  // The record is zero-filled memory, which is a v3Buffer not yet created.
  BufferRecord buffer(static_cast<v3Buffer*>(v3MemAlloc(sizeof(v3Buffer), kV3MemOrdinary)));
  if (buffer == nullptr) {
    CoreLog("Couldn't allocate memory for buffer\n");
    return nullptr;
  }
  if (v3BufferCreate(buffer.get(), kBufferStart, kV3BufferQueue, kBufferGrowth, nullptr, 0) != 0) {
    CoreLog("Couldn't v3BufferCreate\n");
    return nullptr;
  }
  return buffer;
}

// A bzip2 stream that is ended on every path once it started, since only the
// end gives the coder back (a failed end leaves it for one more end).
class CoderRun {
 public:
  // The buffer is borrowed and must outlive the run, because the destructor may still pass it to
  // v3CompressEnd. The mode selects the direction; both sets of coder functions are handed over
  // either way.
  CoderRun(v3Buffer* buffer, int mode, int level, void* parameters) : buffer_(buffer) {
    started_ = v3CompressInit(buffer, &stream_, v3Bzip2EncodeInit, v3Bzip2Encode, v3Bzip2EncodeEnd,
                              v3Bzip2DecodeInit, v3Bzip2Decode, v3Bzip2DecodeEnd, mode, level,
                              parameters) == 0;
  }
  // A copy would hold the same coder state and end it a second time.
  CoderRun(const CoderRun&) = delete;
  CoderRun& operator=(const CoderRun&) = delete;
  ~CoderRun() {
    // The stream starts out zeroed, so a null state means there is nothing to end. The result is
    // ignored here, since a failure that matters was already reported through end().
    if (stream_.coder_state != nullptr) v3CompressEnd(buffer_, &stream_);
  }

  bool started() const { return started_; }
  bool code(const void* data, std::uint64_t length) {
    return v3Compress(buffer_, &stream_, data, length) == 0;
  }
  bool end() { return v3CompressEnd(buffer_, &stream_) == 0; }

 private:
  v3Buffer* buffer_;
  v3Stream stream_{};
  bool started_ = false;
};

// The whole input through one stream into buffer; the step that fails logs its message.
bool runCoder(v3Buffer* buffer, const CoderSteps& steps, const void* data, std::uint64_t length,
              int level, void* parameters) {
  static constexpr std::uint8_t kNoBytes = 0;
  CoderRun run(buffer, steps.mode, level, parameters);
  if (!run.started()) {
    CoreLog("%.99s", steps.init_failed);
    return false;
  }
  // An empty input may come with a null pointer, so the coder is given the address of a real byte
  // with length 0 instead.
  if (!run.code(length == 0 ? &kNoBytes : data, length)) {
    CoreLog("%.99s", steps.code_failed);
    return false;
  }
  if (!run.end()) {
    CoreLog("%.99s", steps.end_failed);
    return false;
  }
  return true;
}

void logDone(const CoderSteps& steps, std::uint64_t input, std::uint64_t output) {
  // Output as a share of input: 1000 bytes encoded to 250 log 25.0, and decoding them back logs
  // 400.0. Empty input logs 0.0 to avoid dividing by zero.
  const double percent = input == 0 ? 0.0 : static_cast<double>(output) * 100.0 / static_cast<double>(input);
  CoreLog(steps.done, static_cast<unsigned>(input), static_cast<unsigned>(output), percent);
}

// The decoded stream, held in a buffer of its own, or null after a failure.
BufferRecord decode(const void* data, std::uint64_t length, std::uint64_t limit) {
  if (data == nullptr && length != 0) return nullptr;
  BufferRecord buffer = createOutputBuffer();
  if (buffer == nullptr) return nullptr;
  // Handed to the coder by address, so it has to live until runCoder returns. The level of 0
  // beside it belongs to the encoder's settings; decoding has no block size to choose.
  v3Bzip2DecodeLimit bound{limit};
  if (!runCoder(buffer.get(), kDecoding, data, length, 0, &bound)) return nullptr;
  logDone(kDecoding, length, v3BufferLength(buffer.get()));
  return buffer;
}

}  // namespace

// There is no separate capacity, so the destination must have room for limit bytes. On failure the
// stored length is 0.
int DecompressBuffer(const void* data, std::uint64_t length, void* destination,
                     std::uint64_t* length_out, std::uint64_t limit) {
  if (length_out == nullptr) return -1;
  *length_out = 0;
  BufferRecord buffer = decode(data, length, limit);
  if (buffer == nullptr) return -1;
  const std::uint64_t produced = v3BufferLength(buffer.get());
  // A stream that decodes to nothing succeeds even with a null destination.
  if (produced != 0 && destination == nullptr) return -1;
  *length_out = v3BufferGet(destination, produced, buffer.get());
  return 0;
}

int DecompressToVector(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& output,
                       std::uint64_t limit) {
  // Cleared first so that every failure returns an empty vector; for that reason data must not
  // view output's own bytes.
  output.clear();
  BufferRecord buffer = decode(data.data(), data.size(), limit);
  if (buffer == nullptr) return -1;
  try {
    // Sized from the bytes actually decoded, so a large limit alone costs no memory. If this
    // throws, output is still empty.
    output.resize(v3BufferLength(buffer.get()));
  } catch (const std::bad_alloc&) {
    CoreLog("Couldn't allocate memory for buffer\n");
    return -1;
  }
  v3BufferGet(output.data(), output.size(), buffer.get());
  return 0;
}

int CompressBuffer(const void* data, std::uint64_t length, void* destination,
                   std::uint64_t* length_out, int block_size, std::uint64_t capacity) {
  if (length_out == nullptr) return -1;
  *length_out = 0;
  if (data == nullptr && length != 0) return -1;
  BufferRecord buffer = createOutputBuffer();
  if (buffer == nullptr) return -1;
  if (!runCoder(buffer.get(), kEncoding, data, length, block_size, nullptr)) return -1;
  const std::uint64_t produced = v3BufferLength(buffer.get());
  // Checked before the copy, so a stream one byte over capacity writes nothing. Even empty input
  // encodes to a non-empty bzip2 stream, hence a destination is needed in every case.
  if (produced > capacity || destination == nullptr) return -1;
  logDone(kEncoding, length, produced);
  *length_out = v3BufferGet(destination, produced, buffer.get());
  return 0;
}

}  // namespace vlt
