#include "host/work_unit_signature.h"

#include <algorithm>
#include <array>

namespace vlt {

namespace {

constexpr std::size_t kKeyHalf = kSigningKeySize / 2;

// A begun SHA-1 context that is ended (and its state released) on every path.
class Sha1Run {
 public:
  Sha1Run() : begun_(v3HashBegin(&context_, v3SHA1Init, v3SHA1Update, v3SHA1End) == 0) {}
  Sha1Run(const Sha1Run&) = delete;
  Sha1Run& operator=(const Sha1Run&) = delete;
  ~Sha1Run() {
    if (!begun_) return;
    HashDigest unused{};
    v3HashEnd(&unused, &context_);
  }

  bool begun() const { return begun_; }

  // An empty range adds nothing to the digest, so it is not handed to the hash.
  bool add(std::span<const std::uint8_t> bytes) {
    return bytes.empty() || v3HashUpdate(&context_, bytes.data(), bytes.size()) == 0;
  }

  bool finish(HashDigest& digest) {
    begun_ = false;
    return v3HashEnd(&digest, &context_) == 0;
  }

 private:
  v3HashContext context_{};
  bool begun_;
};

}  // namespace

// key_failed: a half of the key could not be hashed; update_failed: the
// header, a section or the end of the hash failed.
SignatureStatus ComputeSignature(HashDigest& digest, const WorkUnitHeader& header,
                                 std::span<const std::span<const std::uint8_t>> sections,
                                 const SigningKey& key) {
  digest = HashDigest{};
  std::array<std::uint8_t, kHeaderSize> signed_header = header.bytes;
  std::fill_n(signed_header.begin() + kSignedBlankOffset, kSignedBlankLength, std::uint8_t{0xFF});

  Sha1Run hash;
  if (!hash.begun()) return SignatureStatus::begin_failed;
  const std::span<const std::uint8_t> whole_key(key);
  if (!hash.add(whole_key.first(kKeyHalf))) return SignatureStatus::key_failed;
  if (!hash.add(signed_header)) return SignatureStatus::update_failed;
  for (const std::span<const std::uint8_t> section : sections) {
    if (!hash.add(section)) return SignatureStatus::update_failed;
  }
  if (!hash.add(whole_key.last(kKeyHalf))) return SignatureStatus::key_failed;
  if (!hash.finish(digest)) return SignatureStatus::update_failed;
  return SignatureStatus::ok;
}

}  // namespace vlt
