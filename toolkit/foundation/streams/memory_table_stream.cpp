/*
 * Writes a memory table to a stream as a record of words followed by its entries, and reads it
 * back. The whole-table calls and the single-entry calls share write_entry and read_entry, so both
 * use one entry layout. Reading builds its result apart from the live table: the counts are
 * checked as the words arrive, and only a complete result is moved in. A change of entries has to
 * go together with the table's pointer index and byte total, which install and read_table_entry
 * keep in step.
 */
#include "toolkit/foundation/streams/memory_table_stream.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/streams/little_endian_words.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/named_array_lookup.h"

namespace vlt::toolkit {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20;

bool put_word(std::FILE* stream, std::int32_t value) { return write_le32(stream, value); }

// Empty when fewer than four bytes were left; those that were there are consumed all the same.
std::optional<std::int32_t> get_word(std::FILE* stream) {
  std::array<unsigned char, 4> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return std::nullopt;
  return static_cast<std::int32_t>(load_le32(bytes.data()));
}

// The origin is informational: its low 32 bits are what the form has room for.
std::int32_t origin_word(const void* origin) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(origin)));
}

// Writes the marker 0, the byte count, ten words of name and ten fields, then the data. read_entry
// takes them apart in this order, so the two must change together.
bool write_entry(std::FILE* stream, const TableEntry& entry) {
  std::array<char, kArrayNameWidth> name{};
  // A shorter name leaves zeros behind it in the field; a name that fills the field goes out
  // without a NUL.
  std::memcpy(name.data(), entry.name.data(), std::min(entry.name.size(), name.size()));
  bool ok = put_word(stream, 0) && put_word(stream, entry.bytes) &&
            std::fwrite(name.data(), 1, name.size(), stream) == name.size();
  for (const std::int32_t field : {origin_word(entry.origin), entry.used, entry.element_size, entry.high_pad_offset,
                                   entry.low_pad_offset, entry.low_pad, entry.high_pad, entry.mark, 0, entry.owner})
    ok = ok && put_word(stream, field);
  const auto bytes = static_cast<std::size_t>(entry.bytes);
  // An empty array writes no data bytes, so its data pointer is not used.
  return ok && (bytes == 0 || std::fwrite(entry.data, 1, bytes, stream) == bytes);
}

// Reads `bytes` bytes, growing the block as they arrive, so a count that lies
// cannot make the reader allocate more than the stream holds.
bool read_data(std::FILE* stream, HeapBlock& block, std::size_t bytes) {
  // Only the first chunk gets room up front. With 2.5 MiB to read, the block holds 1 MiB, then 2
  // MiB, then 2.5 MiB, each growth coming only after the bytes before it have arrived.
  block = allocate_block(std::min(bytes, kReadChunk), false);
  if (!block) return false;
  std::size_t done = 0;
  while (done < bytes) {
    const std::size_t step = std::min(bytes - done, kReadChunk);
    if (done > 0 && !resize_block(block, done + step)) return false;
    if (std::fread(block.get() + done, 1, step, stream) != step) return false;
    done += step;
  }
  return true;
}

// A refusal is queued as an error naming the handle whose table it spared.
bool refuse(int handle, const char* why) {
  error_printf("memory table stream for handle %d refused: %s\n", handle, why);
  return false;
}

// Null means that an error was queued; the stream then stays where reading stopped.
std::unique_ptr<TableEntry> read_entry(std::FILE* stream, int handle) {
  const auto marker = get_word(stream);
  const auto bytes = get_word(stream);
  std::array<char, kArrayNameWidth> name{};
  if (!marker || !bytes || std::fread(name.data(), 1, name.size(), stream) != name.size()) {
    refuse(handle, "the stream ends inside an entry");
    return nullptr;
  }
  std::array<std::int32_t, 10> fields{};
  for (auto& field : fields) {
    const auto word = get_word(stream);
    if (!word) {
      refuse(handle, "the stream ends inside an entry");
      return nullptr;
    }
    field = *word;
  }
  const auto [origin, used, element_size, high_offset, low_offset, low_pad, high_pad, mark, reserved, owner] = fields;
  (void)origin;
  (void)low_pad;
  (void)high_pad;
  (void)reserved;
  if (*marker != 0) {
    refuse(handle, "an entry does not start with its marker");
    return nullptr;
  }
  // The used part must lie within the array: 120 used of 100 bytes is refused. A negative byte
  // count has to stop here, before the cast to size_t below would make it huge.
  if (*bytes < 0 || used < 0 || used > *bytes || element_size < 0) {
    refuse(handle, "an entry's sizes do not agree");
    return nullptr;
  }
  auto entry = std::make_unique<TableEntry>();
  if (!read_data(stream, entry->block, static_cast<std::size_t>(*bytes))) {
    refuse(handle, "the stream ends inside an array");
    return nullptr;
  }
  // The pointer is taken only after the last resize, since growing a block can move it.
  entry->data = entry->block.get();
  entry->bytes = *bytes;
  // The length is bounded by the field's width because a name that fills the field has no NUL to
  // stop at.
  entry->name.assign(name.data(), strnlen(name.data(), name.size()));
  entry->used = used;
  entry->element_size = element_size;
  // The pad offsets are kept as written, so that the table writes its stream
  // back; with no pads to check (the arrays come back without them) nothing
  // reads the store through them.
  entry->high_pad_offset = high_offset;
  entry->low_pad_offset = low_offset;
  entry->mark = mark;
  entry->owner = owner;
  return entry;
}

// A table as read, held apart until it is whole. A failed read just drops it together with the
// entries gathered so far, which leaves the target as it was.
struct StreamedTable {
  std::int32_t capacity = 0, total_bytes = 0, report = 0, strictness = 0, check_frequency = 0, quiet_check = 0,
               padding = 0, owner = 0;
  std::vector<std::unique_ptr<TableEntry>> entries;
};

// The caller has already taken the marker, so these 12 words are the rest of the table's 13.
std::optional<StreamedTable> read_table_body(std::FILE* stream, int handle) {
  std::array<std::int32_t, 12> words{};
  for (auto& word : words) {
    const auto value = get_word(stream);
    if (!value) {
      refuse(handle, "the stream ends inside the table record");
      return std::nullopt;
    }
    word = *value;
  }
  StreamedTable table;
  const std::int32_t length = words[0];
  table.capacity = words[1];
  table.total_bytes = words[2];
  table.report = words[3];
  table.strictness = words[4];
  table.check_frequency = words[5];
  table.quiet_check = words[6];
  table.padding = words[7];
  // Words 8, 10 and 11 (table handle, pad blocks, pad use) are passed over: the target keeps its
  // own handle, and install empties the pads.
  table.owner = words[9];
  if (length < 0 || table.capacity < length || table.total_bytes < 0) {
    refuse(handle, "the table's counts do not agree");
    return std::nullopt;
  }
  // Summed in 64 bits, because a few byte counts near the 32-bit limit would overflow a 32-bit sum
  // before it could be compared.
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    auto entry = read_entry(stream, handle);
    if (!entry) return std::nullopt;
    total += entry->bytes;
    // The list grows entry by entry and is not reserved from the length word, so a false length
    // fails at the first entry the stream does not hold.
    table.entries.push_back(std::move(entry));
  }
  if (total != table.total_bytes) {
    refuse(handle, "the table's byte total does not match its arrays");
    return std::nullopt;
  }
  return table;
}

void install(MemoryTable& target, StreamedTable&& read) {
  target.entries = std::move(read.entries);
  // The index still refers to the arrays just released, so it is emptied and rebuilt from the new
  // entries.
  target.by_data.clear();
  for (const auto& entry : target.entries) enter_pointer(target, *entry);
  target.capacity = read.capacity;
  target.total_bytes = read.total_bytes;
  target.report = read.report;
  target.strictness = read.strictness;
  target.check_frequency = read.check_frequency;
  target.quiet_check = read.quiet_check;
  // The arrays come back without pads, so there is nothing to guard.
  target.padding = read.padding;
  target.owner = read.owner;
  target.pad_store.clear();
  target.pad_used = 0;
}

MemoryTable* table_at(int table_index) {
  auto& tables = foundation_state().memory_tables.tables;
  if (table_index < 0 || table_index >= static_cast<int>(tables.size())) return nullptr;
  return tables[static_cast<std::size_t>(table_index)].get();
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_memory_table(std::FILE* stream, int handle) {
  const tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr || stream == nullptr) return 0;
  // The form keeps the byte total in 32 bits.
  if (table->total_bytes > INT_MAX) return 0;
  bool ok = true;
  // The leading 0 is the marker that read_memory_table tests; the other 12 words follow in the
  // order read_table_body expects.
  for (const std::int32_t field :
       {0, table->length(), table->capacity, static_cast<std::int32_t>(table->total_bytes), table->report,
        table->strictness, table->check_frequency, table->quiet_check, table->padding, table->table_handle,
        table->owner, table->pad_blocks(), table->pad_used})
    ok = ok && tk::put_word(stream, field);
  for (const auto& entry : table->entries) ok = ok && tk::write_entry(stream, *entry);
  return ok ? 1 : 0;
}

int read_memory_table(std::FILE* stream, int handle) {
  tk::MemoryTable* table = tk::table_of(handle);
  if (table == nullptr || stream == nullptr) return 0;
  const auto marker = tk::get_word(stream);
  if (!marker) {
    tk::refuse(handle, "the stream ends before the table");
    return 0;
  }
  // Any other first word says that no table follows: that one word is consumed, the target stays
  // as it is and the call succeeds.
  if (*marker != 0) return 1;
  auto read = tk::read_table_body(stream, handle);
  if (!read) return 0;
  // Only a whole table replaces what the target held; the arrays it held go.
  tk::install(*table, std::move(*read));
  return 1;
}

int write_table_entry(std::FILE* stream, int table_index, int entry_index) {
  const tk::MemoryTable* table = tk::table_at(table_index);
  if (table == nullptr || stream == nullptr || entry_index < 0 || entry_index >= table->length()) return 0;
  return tk::write_entry(stream, *table->entries[static_cast<std::size_t>(entry_index)]) ? 1 : 0;
}

// An index equal to the table's length appends the entry; a smaller one replaces the entry there.
int read_table_entry(std::FILE* stream, int table_index, int entry_index) {
  tk::MemoryTable* table = tk::table_at(table_index);
  if (table == nullptr || stream == nullptr || entry_index < 0 || entry_index > table->length()) return 0;
  auto entry = tk::read_entry(stream, table->table_handle);
  if (!entry) return 0;
  // Added for both cases; a replacement takes the old size off again below. With a total of 1000,
  // a 300-byte entry in place of a 200-byte one gives 1100.
  table->total_bytes += entry->bytes;
  if (entry_index == table->length()) {
    // The entry object stays where it is when its unique_ptr moves, so it can be entered before
    // the push.
    tk::enter_pointer(*table, *entry);
    table->entries.push_back(std::move(entry));
    return 1;
  }
  auto& slot = table->entries[static_cast<std::size_t>(entry_index)];
  table->total_bytes -= slot->bytes;
  // The old entry must leave the index while it still exists; the assignment to slot destroys it.
  tk::forget_pointer(*table, *slot);
  tk::enter_pointer(*table, *entry);
  slot = std::move(entry);
  return 1;
}
