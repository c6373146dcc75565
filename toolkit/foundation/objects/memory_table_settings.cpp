/*
 * Stores a table's settings for strictness, bounds check frequency, padding and reporting, and
 * announces the first three through the printer. Each setter finds the table by handle and does
 * nothing more when there is none. The two level setters reject values above 3 and then share
 * set_level, which picks the line to print.
 */
#include <array>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

constexpr std::array<const char*, 4> kStrictnessLines = {
    "Memory Strictness set to Zero= garbage pointers treated as NULL\n",
    "Memory Strictness set to One= warn then garbage pointers treated as NULL\n",
    "Memory Strictness set to Two= garbage pointers prevent memory assignment\n",
    "Memory Strictness set to Three= garbage pointers terminate program\n",
};

constexpr std::array<const char*, 4> kFrequencyLines = {
    "BoundCheck Frequency set to Zero=  only check upon explicit demand\n",
    "BoundCheck Frequency set to One= check upon memory allocation\n",
    "BoundCheck Frequency set to Two= check upon memory deallocation\n",
    "BoundCheck Frequency set to Three= check upon memory allocation or deallocation\n",
};

// Levels 0-3 are stored and named; a negative level is stored without a word.
void set_level(int handle, int level, int& field, const std::array<const char*, 4>& lines) {
  field = level;
  // The level is also the index into four lines, so callers must have refused anything above 3. A
  // negative level must not reach the index: cast to std::size_t it would become huge.
  if (level >= 0) vq_printf(handle, "%s", lines[static_cast<std::size_t>(level)]);
}

}  // namespace

void set_memory_strictness(int handle, int level) {
  vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr) return;
  // Tested before set_level, so a refused level leaves the old one in force: asking for 4 while
  // the level is 2 keeps 2.
  if (level > 3) {
    vq_printf(handle, "no Memory Strictness Level %d, hence unchanged.\n", level);
    return;
  }
  set_level(handle, level, table->strictness, kStrictnessLines);
}

void set_bound_check_frequency(int handle, int level) {
  vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr) return;
  if (level > 3) {
    vq_printf(handle, "no Bound Checking Level %d, hence unchanged.\n", level);
    return;
  }
  set_level(handle, level, table->check_frequency, kFrequencyLines);
}

void set_memory_padding(int handle, int mode) {
  vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  if (table == nullptr) return;
  // Stored before the switch and without a range check, so a mode outside 0 to 3 also takes
  // effect, only without a message.
  table->padding = mode;
  switch (mode) {
    case 0: vq_printf(handle, "memory padding turned off\n"); break;
    case 1: vq_printf(handle, "memory now to be padded, high and low\n"); break;
    case 2: vq_printf(handle, "memory now to be padded, high \n"); break;
    case 3: vq_printf(handle, "memory now to be padded, low\n"); break;
    default: break;
  }
}

void set_table_report(int handle, int flag) {
  vlt::toolkit::MemoryTable* table = vlt::toolkit::table_of(handle);
  // The flag is stored as given and nothing is printed.
  if (table != nullptr) table->report = flag;
}
