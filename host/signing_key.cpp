/*
 * Turns the key file into the signing key and the frame constants. The file is read whole, its
 * first block is hashed with SHA-1, and the digest is combined with the mask to give the key.
 * DeriveSigningKey also stores the frame constants in one process-wide state behind a mutex, where
 * LoadedFrameConstants finds them; it must therefore succeed once before that function can return
 * true.
 */
#include "host/signing_key.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "host/core_log.h"
#include "runtime/file_operations.h"
#include "runtime/hashing.h"

namespace vlt {

namespace {

constexpr char kKeyFileName[] = "vltcore.key";
// The parts lie back to back: block from 0, mask from 16384, opening from 16400, closing from
// 16408, end at 16416.
constexpr std::size_t kMaskOffset = kKeyBlockSize;
constexpr std::size_t kOpeningOffset = kMaskOffset + kKeyMaskSize;
constexpr std::size_t kClosingOffset = kOpeningOffset + kFrameConstantSize;

// The whole key file in memory; wiped however the derivation ends.
struct KeyMaterial {
  std::array<std::uint8_t, kKeyFileSize> bytes{};
  KeyMaterial() = default;
  KeyMaterial(const KeyMaterial&) = delete;
  KeyMaterial& operator=(const KeyMaterial&) = delete;
  ~KeyMaterial() { WipeMemory(bytes.data(), bytes.size()); }
};

// Frame constants of this process, shared by the threads that checksum.
struct LoadedConstants {
  std::mutex lock;
  FrameConstants constants;
  bool loaded = false;
};

// Built on first use; C++ makes that initialisation thread-safe, and the mutex inside guards the
// later accesses.
LoadedConstants& loadedConstants() {
  static LoadedConstants state;
  return state;
}

// Exactly kKeyFileSize bytes, or nothing: a longer or shorter file is not a key file.
bool readKeyFile(const std::string& path, KeyMaterial& material) {
  v3File file{};
  if (v3FileOpen(&file, path.c_str(), kV3FileRead, kV3LockNone) != 0) return false;
  std::uint64_t length = 0;
  std::uint64_t count = 0;
  // The length is checked before the read, so a file of another size is never loaded; the count
  // then catches a short read.
  const bool read = v3FileLength(&length, &file) == 0 && length == kKeyFileSize &&
                    v3FileRead(material.bytes.data(), &count, &file, kKeyFileSize) == 0 &&
                    count == kKeyFileSize;
  v3FileClose(&file);
  return read;
}

// Only the 16384-byte block is hashed; the mask and the frame constants after it do not enter the
// digest.
bool hashBlock(const KeyMaterial& material, HashDigest& digest) {
  v3HashContext context{};
  if (v3HashBegin(&context, v3SHA1Init, v3SHA1Update, v3SHA1End) != 0) return false;
  const bool fed = v3HashUpdate(&context, material.bytes.data(), kKeyBlockSize) == 0;
  // Ending also releases the hash state when the update failed.
  const bool ended = v3HashEnd(&digest, &context) == 0;
  return fed && ended;
}

// Key byte i is digest byte 16 - i masked with mask byte i.
void buildKey(const HashDigest& digest, const KeyMaterial& material, SigningKey& key) {
  // Key byte 0 takes digest byte 16 and key byte 15 takes digest byte 1, so bytes 0 and 17 to 19
  // of the 20-byte digest go unused.
  for (std::size_t i = 0; i < kSigningKeySize; ++i) {
    key[i] = digest.bytes[16 - i] ^ material.bytes[kMaskOffset + i];
  }
}

void takeFrameConstants(const KeyMaterial& material, FrameConstants& frames) {
  for (std::size_t i = 0; i < kFrameConstantSize; ++i) {
    frames.opening[i] = material.bytes[kOpeningOffset + i];
    frames.closing[i] = material.bytes[kClosingOffset + i];
  }
}

std::string executableDirectory() {
  char path[4096];
  // readlink adds no terminating NUL, so the string below is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.rfind('/');
  // The slash is kept, so the file name can be appended directly: "/opt/core/run" gives
  // "/opt/core/".
  return slash == std::string::npos ? std::string{} : executable.substr(0, slash + 1);
}

}  // namespace

std::string KeyFilePath() {
  const char* setting = std::getenv("VLTCORE_KEY_FILE");
  // A setting that is present but empty counts as not set.
  if (setting != nullptr && setting[0] != '\0') return setting;
  return executableDirectory() + kKeyFileName;
}

int DeriveSigningKeyFrom(const std::string& path, SigningKey& key, FrameConstants* frames) {
  key.fill(0);
  KeyMaterial material;
  if (!readKeyFile(path, material)) return -1;
  HashDigest digest{};
  const bool hashed = hashBlock(material, digest);
  if (hashed) {
    buildKey(digest, material, key);
    if (frames != nullptr) takeFrameConstants(material, *frames);
  }
  // Wiped before the result is tested, so the success and failure paths both pass here.
  WipeMemory(&digest, sizeof digest);
  if (!hashed) {
    CoreLog("- Error: Hashinit failed\n");
    return -1;
  }
  return 0;
}

int DeriveSigningKey(SigningKey& key) {
  FrameConstants frames;
  if (DeriveSigningKeyFrom(KeyFilePath(), key, &frames) != 0) return -1;
  LoadedConstants& state = loadedConstants();
  // The lock covers both fields, so a reader never sees the flag set with half-copied constants. A
  // failed derivation returns above and leaves earlier constants in place.
  const std::lock_guard<std::mutex> hold(state.lock);
  state.constants = frames;
  state.loaded = true;
  WipeMemory(&frames, sizeof frames);
  return 0;
}

void LogKeyFileTried() {
  const std::string path = KeyFilePath();
  CoreLog("- Key file tried: %.256s (it must exist, be readable and hold exactly %u bytes)\n", path.c_str(),
          static_cast<unsigned>(kKeyFileSize));
}

bool LoadedFrameConstants(FrameConstants& out) {
  LoadedConstants& state = loadedConstants();
  const std::lock_guard<std::mutex> hold(state.lock);
  if (!state.loaded) return false;
  out = state.constants;
  return true;
}

void WipeMemory(void* data, std::size_t length) {
  auto* bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
}

}  // namespace vlt
