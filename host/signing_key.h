#pragma once
// Key material lives in a key file, never in the program: a 16384-byte
// block, a 16-byte mask, and the 8-byte opening and closing constants of
// the frame-checksum digest (16416 bytes in all). The key and the material
// it comes from are wiped after use and never logged.

#include <array>
#include <cstdint>
#include <string>

namespace vlt {

inline constexpr std::size_t kKeyBlockSize = 16384;
inline constexpr std::size_t kKeyMaskSize = 16;
inline constexpr std::size_t kFrameConstantSize = 8;
inline constexpr std::size_t kKeyFileSize = kKeyBlockSize + kKeyMaskSize + 2 * kFrameConstantSize;
inline constexpr std::size_t kSigningKeySize = 16;

using SigningKey = std::array<std::uint8_t, kSigningKeySize>;

struct FrameConstants {
  std::array<std::uint8_t, kFrameConstantSize> opening{};
  std::array<std::uint8_t, kFrameConstantSize> closing{};
};

// The setting VLTCORE_KEY_FILE, else "vltcore.key" beside the executable.
std::string KeyFilePath();

// Builds the signing key from the key file at path, and gives its frame
// constants when frames is not null; 0, or -1 (missing or wrong-sized file,
// failed hash) with "- Error: Hashinit failed\n" logged only for the hash.
int DeriveSigningKeyFrom(const std::string& path, SigningKey& key, FrameConstants* frames);

// The host's form: the key file of KeyFilePath(); also keeps the frame
// constants for the checksums of this process.
int DeriveSigningKey(SigningKey& key);

// After "Could not initialize secret key.": the path that was tried (a path
// is no secret) and what a key file must be.
void LogKeyFileTried();

// The frame-checksum constants kept by the last successful DeriveSigningKey;
// false when none were loaded yet.
bool LoadedFrameConstants(FrameConstants& out);

// Overwrites memory so that the compiler cannot drop the stores.
void WipeMemory(void* data, std::size_t length);

}  // namespace vlt
