// Throughput of the runtime operations on the host's hot paths: signing and
// checking payloads (SHA-1), packing results and unpacking work units
// (bzip2), and formatting log lines.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/growable_buffer.h"
#include "runtime/hashing.h"
#include "runtime/print_engine.h"
#include "runtime/stream_coders.h"

namespace {

// Coordinate-file-like text: compressible but not trivial.
std::vector<unsigned char> samplePayload(std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  // The start state is fixed, so each run and each benchmark of one size works on identical bytes
  // and timings stay comparable.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < bytes; ++i) {
    state = state * 1103515245u + 12345u;
    // The low bits of a generator modulo 2^32 repeat after short periods, so the draw comes from
    // bit 16 upwards. Of the 16 values, 0-9 become digits, 10-12 a space, 13 a newline, and 14 and
    // 15 a full stop.
    const std::uint32_t r = (state >> 16) % 16;
    data[i] = static_cast<unsigned char>(r < 10 ? '0' + r : (r < 13 ? ' ' : (r == 13 ? '\n' : '.')));
  }
  return data;
}

void BM_Sha1(benchmark::State& state) {
  const auto data = samplePayload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Begin, update and end run on a fresh context in each pass, so one iteration is the cost of a
    // whole digest, set-up included.
    v3HashContext context{};
    v3HashBegin(&context, v3SHA1Init, v3SHA1Update, v3SHA1End);
    v3HashUpdate(&context, data.data(), data.size());
    HashDigest digest{};
    v3HashEnd(&digest, &context);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha1)->Arg(1 << 20);

// One full pass through the bzip2 coder. Both directions' callbacks are handed over and mode picks
// between them, so packing and unpacking are timed through the same path, including the copy out
// of the buffer.
std::vector<unsigned char> runCoder(const std::vector<unsigned char>& input, int mode) {
  v3Buffer output{};
  v3Stream stream{};
  v3CompressInit(&output, &stream, v3Bzip2EncodeInit, v3Bzip2Encode, v3Bzip2EncodeEnd,
                 v3Bzip2DecodeInit, v3Bzip2Decode, v3Bzip2DecodeEnd, mode, 9, nullptr);
  v3Compress(&output, &stream, input.data(), input.size());
  // bzip2 works in blocks and may still hold the tail of the data, so the stream is ended before
  // the output length is read.
  v3CompressEnd(&output, &stream);
  std::vector<unsigned char> bytes(v3BufferLength(&output));
  v3BufferGet(bytes.data(), bytes.size(), &output);
  v3BufferFree(&output);
  return bytes;
}

void BM_Bzip2Compress(benchmark::State& state) {
  const auto data = samplePayload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(runCoder(data, kV3Encode));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Bzip2Compress)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

void BM_Bzip2Decompress(benchmark::State& state) {
  // Packing happens once, ahead of the timed loop, so its cost stays out of the unpacking figure.
  const auto packed = runCoder(samplePayload(static_cast<std::size_t>(state.range(0))), kV3Encode);
  for (auto _ : state) benchmark::DoNotOptimize(runCoder(packed, kV3Decode));
  // The rate counts unpacked bytes, not the smaller packed input, which makes it directly
  // comparable with the compression benchmark.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Bzip2Decompress)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

void BM_PrintLogLine(benchmark::State& state) {
  char line[1024];
  for (auto _ : state) {
    // Covers the integer, literal percent and two-decimal conversions of a progress line,
    // formatted into a stack buffer.
    benchmark::DoNotOptimize(v3PrintString(line, sizeof line, "Completed %u out of %u steps (%u%%) %.2f\n",
                                           12345u, 50000u, 24u, 2.43));
  }
}
BENCHMARK(BM_PrintLogLine);

}  // namespace
