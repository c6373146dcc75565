/*
 * Checks the base64 coder by encoding a known text, comparing the result, then decoding the known
 * encoding back in the same buffer. The first failed step decides the negative code, and the
 * buffer is freed on success and failure alike.
 */
#include <array>
#include <string_view>

#include "runtime/growable_buffer.h"
#include "runtime/memory_blocks.h"
#include "runtime/stream_coders.h"

namespace {

// The example credential of HTTP basic authentication and its published encoding.
constexpr std::string_view kCredential = "Aladdin:open sesame";
constexpr std::string_view kEncoded = "QWxhZGRpbjpvcGVuIHNlc2FtZQ==";

// Runs one base64 stream over the text; the buffer then holds the output.
bool code(int mode, std::string_view text, v3Buffer& output) {
  v3Stream stream{};
  if (v3CompressInit(&output, &stream, v3Base64EncodeInit, v3Base64Encode, v3Base64EncodeEnd,
                     v3Base64DecodeInit, v3Base64Decode, v3Base64DecodeEnd, mode, 0,
                     nullptr) != 0) {
    return false;
  }
  // The result is kept instead of returned at once, so that v3CompressEnd still runs for a stream
  // whose coding failed.
  const bool coded = v3Compress(&output, &stream, text.data(), text.size()) == 0;
  return v3CompressEnd(&output, &stream) == 0 && coded;
}

bool holdsExactly(v3Buffer& buffer, std::string_view expected) {
  std::array<char, 64> text{};
  // The length is compared first, so extra output fails too: 19 input bytes make 7 groups of 4
  // characters, 28 in all.
  if (v3BufferLength(&buffer) != expected.size()) return false;
  return v3BufferGet(text.data(), text.size(), &buffer) == expected.size() &&
         v3MemCompare(text.data(), expected.data(), expected.size()) == 0;
}

int runSteps(v3Buffer& buffer) {
  if (!code(kV3Encode, kCredential, buffer)) return -1;
  if (!holdsExactly(buffer, kEncoded)) return -2;
  if (!code(kV3Decode, kEncoded, buffer)) return -3;
  if (!holdsExactly(buffer, kCredential)) return -4;
  return 0;
}

}  // namespace

int v3EncodeTest() {
  v3Buffer buffer{};
  const int result = runSteps(buffer);
  v3BufferFree(&buffer);
  return result;
}
