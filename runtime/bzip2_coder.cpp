/*
 * Compresses and decompresses bzip2 data through libbz2 for the stream framework. An init call
 * hangs an Encoder or Decoder record on the stream, the data calls feed input in pieces and append
 * each filled output piece to the caller's buffer, and the end call closes the libbz2 state. The
 * encoder's end call also writes the remaining output, so data is complete only after it. The
 * `open` flag tells whether libbz2 state exists that must still be closed.
 */
#include <bzlib.h>

#include <algorithm>
#include <limits>

#include "runtime/coder_records.h"
#include "runtime/stream_coders.h"

namespace {

// libbz2 counts available input in an unsigned int, so a 64-bit length is fed in pieces of at most
// 1 GiB; 5 GiB takes five rounds.
constexpr std::uint64_t kInputPiece = std::uint64_t{1} << 30;
constexpr unsigned kOutputPiece = 65536;

struct Encoder {
  // Must be zero before the init call: null allocator fields make libbz2 use malloc and free.
  bz_stream stream;
  bool open;
  unsigned char piece[kOutputPiece];
};

struct Decoder {
  bz_stream stream;
  bool open;
  // Set once the end-of-stream marker was decoded; later input is ignored and the end call reports
  // success.
  bool ended;
  // Most bytes the whole stream may decode to, summed over all calls in `produced`.
  std::uint64_t limit;
  std::uint64_t produced;
  unsigned char piece[kOutputPiece];
};

void setInput(bz_stream& stream, const unsigned char* bytes, std::uint64_t length) {
  // The cast is needed because next_in is not const; libbz2 only reads through it.
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  stream.avail_in = static_cast<unsigned>(length);
}

void setOutput(bz_stream& stream, unsigned char* piece) {
  stream.next_out = reinterpret_cast<char*>(piece);
  stream.avail_out = kOutputPiece;
}

std::uint64_t producedBytes(const bz_stream& stream) { return kOutputPiece - stream.avail_out; }

int appendOutput(v3Buffer* buffer, const unsigned char* piece, std::uint64_t length) {
  return v3BufferPut(buffer, piece, length) == 0 ? 0 : -3;
}

// libbz2 collects input into large blocks, so a round may consume everything and produce 0 bytes;
// the loop therefore watches the input, not the output.
int encodePiece(v3Buffer* buffer, Encoder& coder) {
  while (coder.stream.avail_in > 0) {
    setOutput(coder.stream, coder.piece);
    if (BZ2_bzCompress(&coder.stream, BZ_RUN) != BZ_RUN_OK) return -4;
    if (appendOutput(buffer, coder.piece, producedBytes(coder.stream)) != 0) return -3;
  }
  return 0;
}

// BZ_FINISH_OK means output is still waiting, so the call is repeated with an emptied piece until
// BZ_STREAM_END.
int finishEncoding(v3Buffer* buffer, Encoder& coder) {
  for (;;) {
    setOutput(coder.stream, coder.piece);
    const int state = BZ2_bzCompress(&coder.stream, BZ_FINISH);
    if (state != BZ_FINISH_OK && state != BZ_STREAM_END) return -4;
    if (appendOutput(buffer, coder.piece, producedBytes(coder.stream)) != 0) return -3;
    if (state == BZ_STREAM_END) return 0;
  }
}

// Runs the decoder until its input is used up and it holds no more output, or
// until the stream ends; what follows the end is left undecoded.
int decodePiece(v3Buffer* buffer, Decoder& coder) {
  for (;;) {
    setOutput(coder.stream, coder.piece);
    const int state = BZ2_bzDecompress(&coder.stream);
    if (state != BZ_OK && state != BZ_STREAM_END) return -4;
    const std::uint64_t produced = producedBytes(coder.stream);
    // Subtracting cannot wrap, since produced never passes the limit, while adding could. With a
    // limit of 100000, a first piece of 65536 leaves 34464; a larger second piece is refused
    // before any of it is appended.
    if (produced > coder.limit - coder.produced) return kV3Bzip2OverLimit;
    coder.produced += produced;
    if (appendOutput(buffer, coder.piece, produced) != 0) return -3;
    if (state == BZ_STREAM_END) {
      coder.ended = true;
      return 0;
    }
    // A completely filled piece may mean more output is held back, so the loop runs again even
    // without input.
    if (coder.stream.avail_in == 0 && coder.stream.avail_out != 0) return 0;
  }
}

}  // namespace

int v3Bzip2EncodeInit(v3Stream* stream, int level, void*) {
  if (stream == nullptr) return -1;
  if (level < 1 || level > 9) return -5;
  auto* coder = vlt::coders::createRecord<Encoder>(*stream);
  if (coder == nullptr) return -3;
  // The level is the block size in units of 100000 bytes, hence 1 to 9. The zeros ask for no
  // messages and the default work factor.
  const int state = BZ2_bzCompressInit(&coder->stream, level, 0, 0);
  if (state != BZ_OK) {
    // Without its record the stream makes later encode calls return -1 instead of using a coder
    // that never started.
    vlt::coders::dropRecord(*stream);
    return state == BZ_MEM_ERROR ? -3 : -4;
  }
  coder->open = true;
  return 0;
}

int v3Bzip2Encode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length) {
  auto* coder = vlt::coders::recordOf<Encoder>(stream);
  if (coder == nullptr || buffer == nullptr || (data == nullptr && length != 0)) return -1;
  if (!coder->open) return -4;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const std::uint64_t piece = std::min(length, kInputPiece);
    setInput(coder->stream, bytes, piece);
    if (const int error = encodePiece(buffer, *coder); error != 0) return error;
    bytes += piece;
    length -= piece;
  }
  return 0;
}

// A stream whose coding failed is only released: its output is not wanted.
int v3Bzip2EncodeEnd(v3Buffer* buffer, v3Stream* stream) {
  auto* coder = vlt::coders::recordOf<Encoder>(stream);
  if (coder == nullptr || buffer == nullptr) return -1;
  if (!coder->open) return 0;
  const int result = stream->status == kV3StreamFailed ? 0 : finishEncoding(buffer, *coder);
  // Cleared so that a second end call returns 0 without touching released state. The release below
  // runs even if finishing failed, and the earlier error is the one returned.
  coder->open = false;
  if (BZ2_bzCompressEnd(&coder->stream) != BZ_OK && result == 0) return -4;
  return result;
}

int v3Bzip2DecodeInit(v3Stream* stream, int, void* parameters) {
  if (stream == nullptr) return -1;
  auto* coder = vlt::coders::createRecord<Decoder>(*stream);
  if (coder == nullptr) return -2;
  const auto* bound = static_cast<const v3Bzip2DecodeLimit*>(parameters);
  // Without parameters the limit is the largest 64-bit number, in effect none.
  coder->limit = bound != nullptr ? bound->output_limit : std::numeric_limits<std::uint64_t>::max();
  const int state = BZ2_bzDecompressInit(&coder->stream, 0, 0);
  if (state != BZ_OK) {
    vlt::coders::dropRecord(*stream);
    return state == BZ_MEM_ERROR ? -3 : -4;
  }
  coder->open = true;
  return 0;
}

int v3Bzip2Decode(v3Buffer* buffer, v3Stream* stream, const void* data, std::uint64_t length) {
  auto* coder = vlt::coders::recordOf<Decoder>(stream);
  if (coder == nullptr || buffer == nullptr || (data == nullptr && length != 0)) return -1;
  if (!coder->open) return -4;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (length > 0 && !coder->ended) {
    const std::uint64_t piece = std::min(length, kInputPiece);
    setInput(coder->stream, bytes, piece);
    if (const int error = decodePiece(buffer, *coder); error != 0) return error;
    bytes += piece;
    length -= piece;
  }
  return 0;
}

// A stream that stopped before its end-of-stream marker is refused, so a
// truncated input never passes for a complete one.
int v3Bzip2DecodeEnd(v3Buffer* buffer, v3Stream* stream) {
  auto* coder = vlt::coders::recordOf<Decoder>(stream);
  if (coder == nullptr || buffer == nullptr) return -1;
  if (coder->open) {
    // Cleared before the release, so libbz2 state is never released twice; a repeated call still
    // answers from `ended`.
    coder->open = false;
    if (BZ2_bzDecompressEnd(&coder->stream) != BZ_OK) return -4;
  }
  return coder->ended ? 0 : -4;
}
