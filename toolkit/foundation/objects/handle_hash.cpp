/*
 * Maps object handles to positions in the handle table by keeping, for each bucket, how many
 * handles fell into it and the position entered last. A lookup trusts the stored position only
 * when the count is one and the entry there really carries the handle; otherwise it scans the
 * table. Buckets must be allocated before a handle is entered, and growing them re-enters every
 * handle.
 */
#include "toolkit/foundation/objects/handle_hash.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

namespace {

std::uint32_t bucket_of(const HandleHash& hash, int handle) { return static_cast<std::uint32_t>(handle) & hash.mask(); }

void size_buckets(HandleHash& hash) {
  const std::size_t buckets = std::size_t{1} << hash.exponent;
  try {
    hash.counts.assign(buckets, 0);
    hash.positions.assign(buckets, 0);
  } catch (const std::bad_alloc&) {
    vq_memory_out_of_memory(2 * buckets * sizeof(std::int32_t));
  }
}

}  // namespace

void allocate_handle_hash(HandleHash& hash) {
  hash.exponent = kFirstHashExponent;
  size_buckets(hash);
}

void enter_handle(HandleHash& hash, int handle, int position) {
  const std::uint32_t bucket = bucket_of(hash, handle);
  // With two handles in a bucket the later position overwrites the earlier, so the count tells a
  // lookup that the position alone is not enough.
  ++hash.counts[bucket];
  hash.positions[bucket] = position;
}

// Stale positions may stay: one is read only where the count is 1, and that entry has just
// rewritten it.
void rebuild_handle_hash(HandleHash& hash, const HandleEntry* entries, int count) {
  std::fill(hash.counts.begin(), hash.counts.end(), 0);
  for (int i = 0; i < count; ++i) enter_handle(hash, entries[i].handle, i);
}

// Handles 5 and 37 share bucket 5 of 32 but part at 64 buckets, so old buckets cannot be kept.
void grow_handle_hash(HandleHash& hash, const HandleEntry* entries, int count) {
  ++hash.exponent;
  if (hash.exponent >= kHashExponentLimit) {
    std::fputs("Hash Tables cant be resized past 2**30!\nSorry\n", stdout);
    fatal_end(kExitHashFull);
  }
  size_buckets(hash);
  rebuild_handle_hash(hash, entries, count);
}

int find_handle_position(const HandleHash& hash, const HandleEntry* entries, int count, int handle) {
  if (hash.counts.empty()) return -1;
  const std::uint32_t bucket = bucket_of(hash, handle);
  // Every live handle is counted in its bucket: an empty bucket settles it.
  if (hash.counts[bucket] == 0) return -1;
  if (hash.counts[bucket] == 1) {
    const int position = hash.positions[bucket];
    if (position < count && entries[position].handle == handle) return position;
  }
  for (int i = 0; i < count; ++i)
    if (entries[i].handle == handle) return i;
  return -1;
}

}  // namespace vlt::toolkit
