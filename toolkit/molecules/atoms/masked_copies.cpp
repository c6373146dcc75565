// Copies of the selected elements of caller arrays into named arrays.

#include <cstring>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/atoms/atom_masks.h"
#include "toolkit/molecules/atoms/record_arrays.h"

namespace vlt::toolkit {

namespace {

// Each non-zero entry adds exactly 1, so values such as 2 or -1 do not distort the count. The copy
// loops must use the same test, because this number sizes their output.
int selected_count(const int* selection, int count) {
  int k = 0;
  for (int i = 0; i < count; ++i) k += selection[i] != 0 ? 1 : 0;
  return k;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Works in two passes, counting first so that the array is made at its exact size, then copying
// whole elements as bytes.
void* filter_masked_elements(int handle, const void* data, const int* selection, int count, int size, int* k) {
  // Null data and selection are accepted when count is 0, as neither is then read.
  if (count < 0 || size < 1 || k == nullptr || (count > 0 && (data == nullptr || selection == nullptr))) return nullptr;
  const int selected = tk::selected_count(selection, count);
  auto* filtered = static_cast<unsigned char*>(malloc_Z_array(handle, selected, size, "filtered", nullptr));
  if (filtered == nullptr) return nullptr;
  const auto* source = static_cast<const unsigned char*>(data);
  const auto element = static_cast<std::size_t>(size);
  std::size_t written = 0;
  for (int i = 0; i < count; ++i) {
    if (selection[i] == 0) continue;
    // Offsets are in bytes and computed in size_t, so a large index times size does not overflow
    // int. With size 4 and selection 1, 0, 1, elements 0 and 2 land at bytes 0 and 4.
    std::memcpy(filtered + written * element, source + static_cast<std::size_t>(i) * element, element);
    ++written;
  }
  *k = selected;
  return filtered;
}

// The pointer behind filtered is read as well as written, so the caller must set it before the
// call. It and k change only after the copy is complete.
void filter_masked_pdb_records(int handle, const pdb_atom_record* records, const int* selection, int count,
                               pdb_atom_record** filtered, int* k) {
  if (count < 0 || filtered == nullptr || k == nullptr || (count > 0 && (records == nullptr || selection == nullptr)))
    return;
  const int selected = tk::selected_count(selection, count);
  pdb_atom_record* out = tk::record_array(handle, selected, "c_to_atoms", *filtered);
  if (out == nullptr) return;
  int written = 0;
  for (int i = 0; i < count; ++i)
    if (selection[i] != 0) out[written++] = records[i];
  *filtered = out;
  *k = selected;
}
