// vltkey OUT [--demo]: writes a key file for the core and the work-unit tools.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/signing_key.h"
#include "host/tools/tool_support.h"
#include "runtime/hashing.h"

namespace {

using namespace vlt;
using namespace vlt::tools;

constexpr char kUsage[] =
    "usage: vltkey OUT [--demo]\n"
    "  Writes a new key file of 16416 bytes to OUT (never over an existing file):\n"
    "  random bytes from /dev/urandom, or with --demo the fixed demo key of the\n"
    "  bundled example, which is public and protects nothing.\n";

// Public on purpose: anyone can sign work units with the demo key.
constexpr std::string_view kDemoSeed = "vltcore demo key - not secret";
// Length of one SHA-1 digest, so it is the most one block can add to the demo key.
constexpr std::size_t kSha1Length = 20;

// SHA-1 in counter mode: block i is SHA-1(seed, i as four big-endian bytes).
std::vector<std::uint8_t> demoKey() {
  // The vector's size alone decides when the loop ends, so the result has exactly kKeyFileSize
  // bytes.
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t counter = 0; bytes.size() < kKeyFileSize; ++counter) {
    // The shifts write the counter out byte by byte, so the demo key comes out the same on a
    // machine of either byte order. Counter 258 gives 0, 0, 1, 2.
    const std::array<std::uint8_t, 4> suffix{static_cast<std::uint8_t>(counter >> 24),
                                             static_cast<std::uint8_t>(counter >> 16),
                                             static_cast<std::uint8_t>(counter >> 8),
                                             static_cast<std::uint8_t>(counter)};
    v3HashContext context{};
    HashDigest digest{};
    if (v3HashBegin(&context, v3SHA1Init, v3SHA1Update, v3SHA1End) != 0) throw ToolError("SHA-1 is unavailable");
    // A failed update is only noted here. The context is still ended on the next line before the
    // error is thrown.
    const bool fed = v3HashUpdate(&context, kDemoSeed.data(), kDemoSeed.size()) == 0 &&
                     v3HashUpdate(&context, suffix.data(), suffix.size()) == 0;
    if (v3HashEnd(&digest, &context) != 0 || !fed) throw ToolError("SHA-1 failed");
    // The last block is cut to fit. For the 16416 bytes named in the usage text, 820 whole blocks
    // give 16400 bytes and the next one adds just 16.
    const std::size_t take = std::min(kSha1Length, kKeyFileSize - bytes.size());
    bytes.insert(bytes.end(), digest.bytes, digest.bytes + take);
  }
  return bytes;
}

std::vector<std::uint8_t> randomKey() {
  std::FILE* source = std::fopen("/dev/urandom", "rb");
  if (source == nullptr) throw ToolError("cannot open /dev/urandom");
  std::vector<std::uint8_t> bytes(kKeyFileSize);
  // The count is checked after the file is closed, so a short read throws without leaving it open,
  // and a partly filled key never gets out.
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), source);
  std::fclose(source);
  if (got != bytes.size()) throw ToolError("cannot read enough bytes from /dev/urandom");
  return bytes;
}

void run(int count, char** arguments) {
  const CommandLine line(count, arguments, {}, {"--demo"});
  if (line.positional().size() != 1) throw UsageError("give exactly one output file");
  const std::string& out = line.positional().front();
  const bool demo = line.flag("--demo");
  const WipedBytes key(demo ? demoKey() : randomKey());
  // The demo key may be read by everyone, the random key only by its owner. An existing OUT is
  // refused because replacing a key would lose it.
  WriteOutputFile(out, key.bytes, demo ? 0644 : 0600, OutputFile::Existing::refuse);
  if (demo) {
    std::printf("Wrote the DEMO key to %s. It is public: use it only for the bundled example.\n", out.c_str());
  } else {
    std::printf("Wrote a new random key to %s. Keep it secret.\n", out.c_str());
  }
}

}  // namespace

int main(int count, char** arguments) {
  return RunTool("vltkey", kUsage, [&] { run(count, arguments); });
}
