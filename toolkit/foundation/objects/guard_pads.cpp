/*
 * Places guard bytes around a table entry's data and later detects whether they changed. Writing
 * or recording a pad also copies its bytes into the table's pad store and notes the offset in the
 * entry; pad_violations compares the memory with that copy. A pad must therefore be written or
 * recorded before it is checked.
 */
#include "toolkit/foundation/objects/guard_pads.h"

#include <algorithm>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/random/random_generators.h"

namespace vlt::toolkit {

namespace {

// The store grows in 100-byte blocks; each block also spends 25 draws of
// the table-handle generator, which keeps the handle sequence of a padded
// run what it always was.
int store_pad_bytes(MemoryTable& table, const std::byte* bytes, int count) {
  // With 90 bytes used in one block, a 20-byte pad needs 110, so a second block is added and the
  // pad is stored at offset 90.
  while (table.pad_used + count > table.pad_blocks() * kPadBlockBytes) {
    table.pad_store.resize(table.pad_store.size() + kPadBlockBytes);
    const int generator = foundation_state().memory_tables.handle_generator;
    if (generator != 0)
      for (int i = 0; i < 25; ++i) rng_next(generator);
  }
  // An offset stays valid when a later resize moves the store, which a pointer would not.
  const int offset = table.pad_used;
  std::copy_n(bytes, count, table.pad_store.begin() + offset);
  table.pad_used += count;
  return offset;
}

bool differs(const MemoryTable& table, const std::byte* pad, int offset, int count) {
  // A range outside the stored bytes counts as changed, since there is no copy to compare with.
  if (offset < 0 || offset + count > table.pad_used) return true;
  return !std::equal(pad, pad + count, table.pad_store.begin() + offset);
}

}  // namespace

void write_high_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.high_pad <= 0) return;
  std::byte* pad = entry.data + entry.used;
  std::fill_n(pad, entry.high_pad, kGuardByte);
  entry.high_pad_offset = store_pad_bytes(table, pad, entry.high_pad);
}

// Takes the bytes now in memory as the reference without filling them with the guard byte first.
void record_high_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.high_pad <= 0) return;
  entry.high_pad_offset = store_pad_bytes(table, entry.data + entry.used, entry.high_pad);
}

void write_low_pad(MemoryTable& table, TableEntry& entry) {
  if (entry.low_pad <= 0) return;
  std::byte* pad = entry.data - entry.low_pad;
  std::fill_n(pad, entry.low_pad, kGuardByte);
  entry.low_pad_offset = store_pad_bytes(table, pad, entry.low_pad);
}

int pad_violations(const MemoryTable& table, const TableEntry& entry) {
  if (entry.data == nullptr) return 0;
  // The two sides add up to distinct results: 1 for the low pad, 2 for the high pad and 3 for
  // both.
  int result = 0;
  if (entry.low_pad > 0 && differs(table, entry.data - entry.low_pad, entry.low_pad_offset, entry.low_pad))
    result += 1;
  if (entry.high_pad > 0 && differs(table, entry.data + entry.used, entry.high_pad_offset, entry.high_pad))
    result += 2;
  return result;
}

}  // namespace vlt::toolkit
