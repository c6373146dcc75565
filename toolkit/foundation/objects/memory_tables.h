/*
 * Declares the calls that manage named arrays inside memory tables: the life of a table, its
 * arrays, their guard checks, settings, listings and named values. A caller makes a table, keeps
 * the returned handle and passes it on to the other calls. Three of the guard calls take positions
 * instead of a handle, and those positions shift when an earlier table or entry is removed.
 */
#pragma once
// Memory tables of named arrays. A table is named by its own handle or by
// the handle of the object that owns it. Counts and element sizes are those
// of a 32-bit table: a request of 2^31 bytes or more cannot be recorded and
// ends the process as an allocation failure does.

#include <cstdint>

#include "toolkit/foundation/state/memory_table_state.h"

namespace vlt::toolkit {

// The table of a table or object handle, after the not-found messages when
// there is none.
MemoryTable* table_of(int handle);

}  // namespace vlt::toolkit

// Returns the new table's handle, which is never 0. The owner is only recorded: the object's own
// handle finds the table once its entry holds this handle as memory_handle.
int make_memory_table(int owner);
// Frees every array in the table, whatever its mark, so pointers into them must not be used
// afterwards.
void delete_memory_table(int handle);
void delete_all_memory_tables();
// Returns the table's position, or -1 after printing the not-found messages, so it is a noisy way
// to test whether a table exists. The position holds only until an earlier table is deleted.
int find_memory_table(int handle);

void* malloc_Z(int handle, int kind, int element_size, void* old, int count, const char* name);
// Deleting and purging a table both rely on this removing the entry as well as its memory.
void* free_Z(int handle, void* pointer);

int named_array_bytes(int handle, const void* pointer);
int array_used_bytes(int handle, const void* pointer);
void* get_named_array(const char* name, int handle);
void print_pointer_memory(int handle, const void* pointer);
void print_array_origin(int handle, const void* pointer);
void rename_array(int handle, const void* pointer, const char* name);
void protect_array(int handle, const void* pointer);
void unprotect_array(int handle, const void* pointer);
int register_external_array(int handle, int count, int size, const char* name, void* pointer);
int export_array(int handle, const void* pointer);
int unexport_array(int handle, const void* pointer);
int count_exported_named(const char* name, int handle);
int count_exported_arrays(int handle);
void* get_exported_array(int handle, const char* name);
void* get_exported_array_instance(int handle, const char* name, int n);

// Returns the pad_violations code, or -1 when the handle or the pointer is unknown.
int check_array_guards(int handle, const void* pointer);
int low_pad_violated(int table_index, int entry_index);
int high_pad_violated(int table_index, int entry_index);
// Releases the bytes but keeps the entry, so positions of other entries do not shift.
void free_entry_block(int table_index, int entry_index);
// Returns how many entries have a changed pad and names each one through the printer.
int check_memory_bounds(int handle);
int quiet_bounds_check(int handle);

// Arrays whose mark is not the plain one survive; pointers to the others become invalid.
void purge_memory_table(int handle);
// Returns 1 on success, also when both handles name the same table, and 0 when either has none.
// The destination's former arrays are released, so pointers to them become invalid, while its
// table handle stays the same. Running out of memory ends the process.
int copy_memory_table(int source, int destination);
// Levels run from 0 to 3; a higher one is refused with a message.
void set_memory_strictness(int handle, int level);
void set_bound_check_frequency(int handle, int level);
void set_memory_padding(int handle, int mode);
void set_table_report(int handle, int flag);
// Turns on progress messages for table deletion, for all tables at once.
void memory_tables_verbose();

// Prints the total and returns it in bytes; 0 can mean an empty table or no table.
std::int64_t print_table_total(int handle);
void list_table_entries(int handle);
// The pattern is plain text to look for in the names, and a leading '-' inverts the match. A null
// pattern lists nothing.
void list_arrays_matching(int handle, const char* pattern);
void dump_table_ordered(int handle);
void report_all_memory_tables();
// The sum over all tables in bytes, without the raw tracked memory that report_memory shows beside
// it.
std::int64_t object_memory_total();

void* malloc_Z_array(int handle, int count, int size, const char* name, void* old);
void* calloc_Z_array(int handle, int count, int size, const char* name, void* old);
void* realloc_Z_array(int handle, int count, int size, const char* name, void* old);
void* malloc_Z_new_array(int handle, int count, int size, const char* name, void* ignored);
void* calloc_Z_new_array(int handle, int count, int size, const char* name);
void* malloc_Z_bytes(int handle, int count, const char* name, void* old);
void* realloc_Z_bytes(int handle, void* old, int count, const char* name);
void* malloc_Z_new_bytes(int handle, int count, const char* name);
void* malloc_Z_array2(int handle, int count, int size, const char* name, void* old);
void* calloc_Z_array2(int handle, int count, int size, const char* name, void* old);
void* calloc_Z_array3(int handle, int count, int size, const char* name, void* old);
void* realloc_Z_array2(int handle, int count, int size, const char* name, void* old);
void* malloc_Z_new_array2(int handle, int count, int size, const char* name);
void* calloc_Z_new_array2(int handle, int count, int size, const char* name);
void* calloc_Z_new_array3(int handle, int count, int size, const char* name);
void* free_Z_array(int handle, void* pointer);

int make_named_float(const char* name, int handle);
int make_named_int(const char* name, int handle);
int make_named_float_array(const char* name, int count, int handle);
int make_named_int_array(const char* name, int count, int handle);
int set_named_float(float value, const char* name, int handle);
int set_named_int(int value, const char* name, int handle);
float get_named_float(const char* name, int handle);
int get_named_int(const char* name, int handle);
int set_named_float_array(const float* values, const char* name, int handle);
int set_named_int_array(const int* values, const char* name, int handle);
float* get_named_float_array(const char* name, int handle);
int* get_named_int_array(const char* name, int handle);
int named_float_array_length(const char* name, int handle);
int named_int_array_length(const char* name, int handle);
