/*
 * Runs MD5 and SHA-1 side by side over the same input, with both states held in one record. Each
 * update feeds the same bytes to both, and the end call finishes both, packs the results into a
 * single digest and wipes the combined state.
 */
#include <algorithm>

#include <cstring>

#include "runtime/digest_engines.h"
#include "runtime/hashing.h"

namespace {

struct Md5Sha1State {
  vlt::digest::Md5State md5;
  vlt::digest::Sha1State sha1;
};

void startBoth(Md5Sha1State& state) {
  vlt::digest::md5Start(state.md5);
  vlt::digest::sha1Start(state.sha1);
}

}  // namespace

int v3MD5SHA1Init(void** state) { return vlt::digest::createState<Md5Sha1State>(state, startBoth); }

int v3MD5SHA1Update(void* state, const void* data, std::uint64_t length) {
  if (state == nullptr || (data == nullptr && length != 0)) return -4;
  auto& both = *static_cast<Md5Sha1State*>(state);
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data),
                                            static_cast<std::size_t>(length));
  vlt::digest::md5Feed(both.md5, bytes);
  vlt::digest::sha1Feed(both.sha1, bytes);
  return 0;
}

// The record holds the whole MD5 digest and, after it, as much of the SHA-1
// digest as fits.
int v3MD5SHA1End(HashDigest* digest, void* state) {
  // Clearing comes first so that a call refused for a null state still leaves no old digest
  // behind.
  if (digest != nullptr) *digest = HashDigest{};
  if (digest == nullptr || state == nullptr) return -4;
  auto& both = *static_cast<Md5Sha1State*>(state);
  std::uint8_t sha1[vlt::digest::kSha1Bytes];
  vlt::digest::md5Finish(both.md5, std::span<std::uint8_t, vlt::digest::kMd5Bytes>(
                                       digest->bytes, vlt::digest::kMd5Bytes));
  vlt::digest::sha1Finish(both.sha1, sha1);
  // The count is the room left after the MD5 bytes. It must not exceed kSha1Bytes, or the copy
  // would read past the local array.
  std::copy_n(sha1, sizeof digest->bytes - vlt::digest::kMd5Bytes,
              digest->bytes + vlt::digest::kMd5Bytes);
  // The local array holds the whole SHA-1 digest, including any tail that did not fit the record.
  explicit_bzero(sha1, sizeof sha1);
  explicit_bzero(state, sizeof(Md5Sha1State));  // the state may have absorbed key bytes
  return 0;
}
