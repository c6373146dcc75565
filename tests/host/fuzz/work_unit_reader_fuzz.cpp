// libFuzzer target: the work-unit reader and header check on arbitrary bytes.
// The first 512 bytes are the header, the rest what follows it in the file.
// Two header bits steer the run: the last byte's low bit has the input
// signed first, the way a signer holding the key would sign it, so that the
// steps after the signature are reached too; the byte before it sends the
// input through a file and ReadWorkUnit instead of the in-memory form.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "host/payload_coding.h"
#include "host/signing_key.h"
#include "host/work_unit_header.h"
#include "host/work_unit_reader.h"
#include "host/work_unit_signature.h"

namespace {

constexpr std::size_t kSignFlagByte = vlt::kHeaderSize - 1;
constexpr std::size_t kFileFlagByte = vlt::kHeaderSize - 2;

std::string& scratchDirectory() {
  static std::string directory;
  return directory;
}

std::string scratchPath(const char* name) { return scratchDirectory() + "/" + name; }

void removeScratch() {
  if (scratchDirectory().empty()) return;
  ::unlink(scratchPath("unit.dat").c_str());
  ::unlink(scratchPath("fuzz.key").c_str());
  ::rmdir(scratchDirectory().c_str());
}

bool writeBytes(const std::string& path, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(first.data(), 1, first.size(), file) == first.size() &&
                       std::fwrite(second.data(), 1, second.size(), file) == second.size();
  return std::fclose(file) == 0 && written;
}

// Without VLTCORE_KEY_FILE a fixed key of the fuzzer's own is used.
void provideKey() {
  if (std::getenv("VLTCORE_KEY_FILE") != nullptr) return;
  std::vector<std::uint8_t> key(vlt::kKeyFileSize);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const std::string path = scratchPath("fuzz.key");
  if (!writeBytes(path, key, {})) std::abort();
  ::setenv("VLTCORE_KEY_FILE", path.c_str(), 1);
}

// The payload a signer would have signed, when the stored bytes give one.
bool signedPayload(const vlt::WorkUnitFields& fields, std::span<const std::uint8_t> stored,
                   std::vector<std::uint8_t>& payload) {
  const std::uint64_t sum = std::uint64_t{fields.section_length[vlt::kSectionCoordinates]} +
                            fields.section_length[vlt::kSectionKeys] + fields.section_length[vlt::kSectionParameters];
  if (fields.compressed != 1) {
    if (stored.size() < sum) return false;
    payload.assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(sum));
    return true;
  }
  const std::span<const std::uint8_t> stream = stored.first(std::min<std::uint64_t>(stored.size(), sum));
  return vlt::DecompressToVector(stream, payload, sum) == 0 && payload.size() == sum;
}

void signLikeTheSigner(std::array<std::uint8_t, vlt::kHeaderSize>& header, std::span<const std::uint8_t> stored) {
  vlt::WorkUnitHeader decoded;
  decoded.bytes = header;
  vlt::DecodeHeaderFields(decoded);
  std::vector<std::uint8_t> payload;
  if (!signedPayload(decoded.fields, stored, payload)) return;
  vlt::SigningKey key{};
  if (vlt::DeriveSigningKey(key) != 0) std::abort();
  HashDigest digest{};
  const std::span<const std::uint8_t> sections[] = {payload};
  if (vlt::ComputeSignature(digest, decoded, sections, key) != vlt::SignatureStatus::ok) std::abort();
  std::copy(std::begin(digest.bytes), std::end(digest.bytes), header.begin() + vlt::header_offset::signature);
}

int readThroughFile(std::span<const std::uint8_t> header, std::span<const std::uint8_t> stored) {
  const std::string path = scratchPath("unit.dat");
  if (!writeBytes(path, header, stored)) std::abort();
  return vlt::ReadWorkUnit(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vlt_fuzz_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  scratchDirectory() = pattern;
  std::atexit(removeScratch);
  provideKey();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  if (size < vlt::kHeaderSize) {
    // Too short for a header: only the file form can be given such a file.
    if (readThroughFile(input, {}) != -1) std::abort();
    return 0;
  }
  std::array<std::uint8_t, vlt::kHeaderSize> header{};
  std::copy_n(data, vlt::kHeaderSize, header.begin());
  const std::span<const std::uint8_t> stored = input.subspan(vlt::kHeaderSize);
  if ((header[kSignFlagByte] & 1) != 0) signLikeTheSigner(header, stored);
  const int result = (header[kFileFlagByte] & 1) != 0
                         ? readThroughFile(header, stored)
                         : vlt::AcceptWorkUnit(header, std::vector<std::uint8_t>(stored.begin(), stored.end()));
  if (result == 0) {
    int code = 0;
    vlt::CheckWorkUnitHeader(&code);
  }
  return 0;
}
