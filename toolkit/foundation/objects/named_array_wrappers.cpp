// The everyday allocation calls: each names one kind of malloc_Z
// (1 plain, 2 zeroed, 3 contents kept) and whether an old array is reused.

#include "toolkit/foundation/objects/memory_tables.h"

// Callers give count before size, while malloc_Z takes the element size first. Both are ints, so
// swapping them would compile and silently change the pad width and the recorded element size.
void* malloc_Z_array(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 1, size, old, count, name);
}
// When an old array is reused in place, only count times size bytes are cleared; the bytes beyond
// them keep their values.
void* calloc_Z_array(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 2, size, old, count, name);
}
void* realloc_Z_array(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 3, size, old, count, name);
}
// The last argument is ignored: a new array is made even if an old pointer is passed, and the old
// entry stays in its table.
void* malloc_Z_new_array(int handle, int count, int size, const char* name, void*) {
  return malloc_Z(handle, 1, size, nullptr, count, name);
}
void* calloc_Z_new_array(int handle, int count, int size, const char* name) {
  return malloc_Z(handle, 2, size, nullptr, count, name);
}
// With an element size of 1, count is in bytes and a guard pad is one byte wide.
void* malloc_Z_bytes(int handle, int count, const char* name, void* old) {
  return malloc_Z(handle, 1, 1, old, count, name);
}
// Here old comes before count, unlike in malloc_Z_bytes.
void* realloc_Z_bytes(int handle, void* old, int count, const char* name) {
  return malloc_Z(handle, 3, 1, old, count, name);
}
void* malloc_Z_new_bytes(int handle, int count, const char* name) {
  return malloc_Z(handle, 1, 1, nullptr, count, name);
}
void* malloc_Z_array2(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 1, size, old, count, name);
}
void* calloc_Z_array2(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 2, size, old, count, name);
}
void* calloc_Z_array3(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 2, size, old, count, name);
}
void* realloc_Z_array2(int handle, int count, int size, const char* name, void* old) {
  return malloc_Z(handle, 3, size, old, count, name);
}
void* malloc_Z_new_array2(int handle, int count, int size, const char* name) {
  return malloc_Z(handle, 1, size, nullptr, count, name);
}
void* calloc_Z_new_array2(int handle, int count, int size, const char* name) {
  return malloc_Z(handle, 2, size, nullptr, count, name);
}
void* calloc_Z_new_array3(int handle, int count, int size, const char* name) {
  return malloc_Z(handle, 2, size, nullptr, count, name);
}
// As with free_Z, a pointer that comes back non-null was not freed.
void* free_Z_array(int handle, void* pointer) { return free_Z(handle, pointer); }
