// The area object's settings and single results, each with its set flag,
// and the smoothing kind by name.

#include <cstring>

#include "toolkit/surfaces/area/area_object.h"

namespace vlt::toolkit {

namespace {

// Pairs a setting with its set flag, so that the three functions below work for any field type.
template <class T>
struct PlainField {
  T area_record::*value;
  std::int32_t area_record::*flag;
};

template <class T>
int set_plain(PlainField<T> field, T value, int handle) {
  area_record* record = checked_area(handle);
  if (record == nullptr) return -1;
  record->*field.value = value;
  record->*field.flag = 1;
  return 1;
}

template <class T>
int plain_is_set(PlainField<T> field, int handle) {
  const area_record* record = checked_area(handle);
  // Hands back the flag itself, with -1 kept for a bad handle.
  return record == nullptr ? -1 : record->*field.flag;
}

template <class T>
int get_plain(PlainField<T> field, T* out, int handle) {
  const area_record* record = checked_area(handle);
  if (record == nullptr) return -1;
  // An unset value leaves *out untouched, so a caller can preload a default and ignore a return of
  // 0.
  if (out == nullptr || record->*field.flag == 0) return 0;
  *out = record->*field.value;
  return 1;
}

constexpr const char* kGaussianName = "gaussian";
constexpr const char* kDiscreteName = "discrete";

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Each field needs a partner member named with _set in the record. The descriptor goes into the
// toolkit namespace, while the three functions stay global.
#define VLT_AREA_DEFINE_PLAIN(field, type)                                                          \
  namespace vlt::toolkit {                                                                          \
  constexpr PlainField<type> k_##field{&area_record::field, &area_record::field##_set};             \
  }                                                                                                 \
  int vq_set_area_##field(type value, int handle) { return tk::set_plain(tk::k_##field, value, handle); } \
  int vq_area_##field##_is_set(int handle) { return tk::plain_is_set(tk::k_##field, handle); }     \
  int vq_get_area_##field(type* out, int handle) { return tk::get_plain(tk::k_##field, out, handle); }
VLT_AREA_PLAIN_FIELDS(VLT_AREA_DEFINE_PLAIN)
#undef VLT_AREA_DEFINE_PLAIN

int vq_set_area_smoothing(const char* name, int handle) {
  tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  // A null name changes nothing and still returns 1, as does a name that matches neither kind; the
  // comparison is exact, case included.
  if (name == nullptr) return 1;
  if (std::strcmp(name, tk::kGaussianName) == 0) {
    record->smoothing = 1;
    record->smoothing_set = 1;
  } else if (std::strcmp(name, tk::kDiscreteName) == 0) {
    record->smoothing = 0;
    record->smoothing_set = 1;
  }
  return 1;
}

int vq_area_smoothing_is_set(int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  return record == nullptr ? -1 : record->smoothing_set;
}

// The buffer needs 9 bytes, since both names have 8 letters plus the terminator. A stored value
// other than 0 or 1 writes nothing, though the result is still 1.
int vq_get_area_smoothing_name(char* buffer, int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  if (record->smoothing_set == 0 || buffer == nullptr) return 0;
  const char* name = record->smoothing == 1 ? tk::kGaussianName : record->smoothing == 0 ? tk::kDiscreteName : nullptr;
  if (name != nullptr) std::memcpy(buffer, name, std::strlen(name) + 1);
  return 1;
}

int vq_get_area_smoothing_value(int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  // 0 stands for both discrete and unset; vq_area_smoothing_is_set tells them apart.
  return record->smoothing_set != 0 ? record->smoothing : 0;
}

// Takes no value and has no set flag: the switch is only turned on here, and its getter returns it
// directly.
int vq_set_area_save_points(int handle) {
  tk::area_record* record = tk::checked_area(handle);
  if (record == nullptr) return -1;
  record->save_points = 1;
  return 1;
}

int vq_get_area_save_points(int handle) {
  const tk::area_record* record = tk::checked_area(handle);
  return record == nullptr ? -1 : record->save_points;
}
