/*
 * Keeps address and mask entries in a growing array and decides whether a peer may connect.
 * Additions go at the end, and each check first drops expired entries and then lets the last match
 * decide. Changes and scans run under the list's own lock, and an address that matches nothing is
 * allowed.
 */
#include "runtime/clock_and_signals.h"
#include "runtime/memory_blocks.h"
#include "runtime/network_internal.h"

using namespace vlt::net;

namespace {

constexpr std::uint32_t kGrowth = 16;

// Holds the list's lock for a scope, so every return path releases it. The lock is not recursive:
// code holding it must not call another function here that takes it.
class ListLock {
 public:
  explicit ListLock(v3NetAcl& acl) : lock_(acl.lock) { v3MutexLock(&lock_, kV3MutexWait); }
  ~ListLock() { v3MutexUnlock(&lock_); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  v3Mutex& lock_;
};

bool grow(v3NetAcl& acl) {
  const std::uint32_t capacity = acl.capacity + kGrowth;
  void* entries = acl.entries == nullptr
                      ? v3MemAlloc(std::uint64_t{capacity} * sizeof(v3NetAclEntry), kV3MemOrdinary)
                      : v3MemRealloc(acl.entries, std::uint64_t{capacity} * sizeof(v3NetAclEntry),
                                     kV3MemOrdinary);
  // The list is updated only after success, so a failed growth leaves its entries and capacity as
  // they were.
  if (entries == nullptr) return false;
  acl.entries = static_cast<v3NetAclEntry*>(entries);
  acl.capacity = capacity;
  return true;
}

// Keeps the entries for which keep() holds, in their order.
template <typename Keep>
void keepOnly(v3NetAcl& acl, Keep keep) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < acl.count; ++i) {
    // kept never exceeds i, so compacting in place cannot overwrite an entry not yet examined.
    if (keep(acl.entries[i])) acl.entries[kept++] = acl.entries[i];
  }
  acl.count = kept;
}

}  // namespace

int v3NetAclAdd(v3NetAcl* acl, std::uint32_t address, std::uint32_t mask, std::uint32_t allow,
                v3S128 time) {
  ensureInitialised();
  if (acl == nullptr || address == 0 || allow > 1) return -1;
  ListLock held(*acl);
  if (acl->count >= acl->capacity && !grow(*acl)) return -1;
  // Duplicates are not looked for; a later entry for the same range simply overrides the earlier
  // one in checks.
  acl->entries[acl->count++] = v3NetAclEntry{time, address, mask, allow};
  return 0;
}

int v3NetAclRemove(v3NetAcl* acl, std::uint32_t address, std::uint32_t mask) {
  ensureInitialised();
  if (acl == nullptr || address == 0) return -1;
  if (acl->count == 0) return 0;
  ListLock held(*acl);
  // Removes every entry with exactly this pair; finding none still counts as success.
  keepOnly(*acl, [&](const v3NetAclEntry& e) { return e.address != address || e.mask != mask; });
  return 0;
}

int v3NetAclCheck(v3NetAcl* acl, std::uint32_t address) {
  ensureInitialised();
  if (acl == nullptr || acl->count == 0) return 1;
  ListLock held(*acl);
  v3S128 now{};
  if (v3SystemClock(&now) == 0) {
    // An entry lasts only while its time is later than now, so one equal to now is dropped. If the
    // clock cannot be read, all entries stay.
    keepOnly(*acl, [&](const v3NetAclEntry& e) { return v3S128Gt(e.time, now) == 0; });
  }
  int result = 1;
  for (std::uint32_t i = 0; i < acl->count; ++i) {
    const v3NetAclEntry& entry = acl->entries[i];
    // There is no early exit, so the last match wins. Refusing 0x0A000000 under mask 0xFF000000
    // and then allowing 0x0A000005 under a full mask admits that one address and refuses
    // 0x0A000006.
    if ((address & entry.mask) == (entry.address & entry.mask)) result = static_cast<int>(entry.allow);
  }
  return result;
}

void v3NetAclFree(v3NetAcl* acl) {
  ensureInitialised();
  if (acl == nullptr) return;
  ListLock held(*acl);
  // Zero counts and a null array make the next addition allocate afresh. The lock itself is not
  // destroyed.
  acl->capacity = 0;
  acl->count = 0;
  v3MemFree(acl->entries);
  acl->entries = nullptr;
}
