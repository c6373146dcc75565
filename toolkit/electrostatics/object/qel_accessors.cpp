// The accessors of the QEL object's variables, defined from the key tables
// of qel_variables.h: one template per family, one table line per key.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"

namespace vlt::toolkit {

namespace {

// The two special kinds change the flags, not the value: salt lets a zero clear its own flag, and
// convergence also switches on the convergence_criteria key.
enum class SetterKind { plain, convergence, salt };
// A measured text refuses an empty string, where a plain one stores it and counts as set.
enum class TextKind { plain, measured };

// Stores one value and its set flag. The accessors share their result codes: -1 when checked_qel
// finds no record, 0 when the request is refused, 1 when it was carried out.
template <class T, T qel_record::* Value, std::int32_t qel_record::* Flag>
int set_value(T value, int handle, SetterKind kind) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  // The value is written whichever way the flag goes, so a zero salt leaves 0 in the field while
  // the getter returns 0 and leaves the caller's variable alone.
  record->*Value = value;
  // A zero salt concentration means no salt: the key reads as unset.
  record->*Flag = (kind == SetterKind::salt && value == T{0}) ? 0 : 1;
  // Setting such a key has a side effect on another one: convergence_criteria becomes 1 and reads
  // as set, whatever value was given here.
  if (kind == SetterKind::convergence) {
    record->convergence_criteria = 1;
    record->convergence_criteria_set = 1;
  }
  return 1;
}

// The flag is returned as stored, and a bad handle gives -1. Since -1 is true in a condition,
// callers must compare with 1 instead of testing for non-zero.
template <std::int32_t qel_record::* Flag>
int has_flag(int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  return record->*Flag;
}

// The output is written only when the result is 1, so a default the caller put there survives an
// unset key or a bad handle.
template <class T, T qel_record::* Value, std::int32_t qel_record::* Flag>
int get_value(T* out, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || out == nullptr) return 0;
  *out = record->*Value;
  return 1;
}

// The three values are set as a unit under one flag; the caller must supply all three, as no count
// is passed.
template <class T, T (qel_record::*Value)[3], std::int32_t qel_record::* Flag>
int set_triple(const T* values, int handle) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (values == nullptr) return 0;
  std::copy_n(values, 3, record->*Value);
  record->*Flag = 1;
  return 1;
}

// Writes three elements or none, so the output needs room for three whenever it is not null.
template <class T, T (qel_record::*Value)[3], std::int32_t qel_record::* Flag>
int get_triple(T* out, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || out == nullptr) return 0;
  std::copy_n(record->*Value, 3, out);
  return 1;
}

// The field afterwards holds exactly the new text, cut at its width; the
// rest is cleared so nothing of an older, longer text is left behind.
template <std::size_t N>
void store_text(char (&field)[N], const char* text, std::size_t limit) {
  // The search for the end stops at the limit, so a longer text is cut and is never read beyond
  // it. With a limit of 80, a 100-character text gives length 80.
  const std::size_t length = ::strnlen(text, limit);
  // Clearing comes before the copy, so the text must not point into the field itself: it would be
  // wiped before it could be copied.
  std::fill(field, field + N, '\0');
  std::copy_n(text, length, field);
}

// Stores a text up to the full field width, which means a text that fills the field has no
// terminator there. Readers must therefore bound their search by kQelTextSize.
template <char (qel_record::*Field)[kQelTextSize], std::int32_t qel_record::* Flag>
int set_text(const char* text, int handle, TextKind kind) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (text == nullptr) return 0;
  // The refusal comes before the store, so an earlier text and its flag stay as they were.
  if (kind == TextKind::measured && text[0] == '\0') return 0;
  store_text(record->*Field, text, kQelTextSize);
  record->*Flag = 1;
  return 1;
}

// The caller's buffer holds 80 characters: an 80-character text fills it
// without a terminator, a shorter one is terminated.
template <char (qel_record::*Field)[kQelTextSize], std::int32_t qel_record::* Flag>
int get_text(char* out, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || out == nullptr) return 0;
  const char* field = record->*Field;
  // The bounded search is needed because a full field has no null character to stop at.
  const std::size_t length = ::strnlen(field, kQelTextSize);
  std::copy_n(field, length, out);
  // A text of 79 characters puts its terminator at index 79, the last place of the buffer; for 80
  // characters a write at index 80 would fall outside it.
  if (length < kQelTextSize) out[length] = '\0';
  return 1;
}

// Indexes run from 0 to kQelTextSize - 1 and refer to the field, not to the length of the text in
// it.
bool text_index_fits(int index) { return index >= 0 && index < static_cast<int>(kQelTextSize); }

// Reads one place of the field. An index beyond the end of a shorter text is still valid and
// normally gives the null fill left by store_text.
template <char (qel_record::*Field)[kQelTextSize], std::int32_t qel_record::* Flag>
int get_text_char(char* out, int index, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || out == nullptr || !text_index_fits(index)) return 0;
  *out = (record->*Field)[index];
  return 1;
}

// Changes one character of a text that is already set; it cannot start a new one, since an unset
// flag refuses the write. Nothing else in the field moves, so writing a null character at index 3
// makes get_text return three characters, provided the earlier ones are not null.
template <char (qel_record::*Field)[kQelTextSize], std::int32_t qel_record::* Flag>
int set_text_char(char c, int index, int handle) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || !text_index_fits(index)) return 0;
  (record->*Field)[index] = c;
  return 1;
}

// Gives the capacity of the field, not the length of its text: a set text of "ab" still reports
// kQelTextSize. An unset key reports 0, so a loop over the characters does nothing.
template <std::int32_t qel_record::* Flag>
int text_size(int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  return record->*Flag == 1 ? static_cast<int>(kQelTextSize) : 0;
}

// A row is cut one short of its field, so the stored row is always
// terminated and its getter copies a bounded text.
template <std::size_t N, char (qel_record::*Field)[N], std::int32_t qel_record::* Flag>
int set_row(const char* text, int handle) {
  qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (text == nullptr) return 0;
  // The limit of N - 1 combined with the clearing in store_text keeps the last byte null. A field
  // of 10 takes 9 characters, and a longer text is cut without a sign in the result.
  store_text(record->*Field, text, N - 1);
  record->*Flag = 1;
  return 1;
}

// Unlike get_text, this one terminates its output in every successful case, so the caller's buffer
// must have room for N characters, the terminator included.
template <std::size_t N, char (qel_record::*Field)[N], std::int32_t qel_record::* Flag>
int get_row(char* out, int handle) {
  const qel_record* record = checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->*Flag != 1 || out == nullptr) return 0;
  const char* field = record->*Field;
  // The added 1 carries the terminator along. As the search stops at N - 1, at most N characters
  // are copied: in a field of 10, a 9-character row copies 10.
  std::copy_n(field, ::strnlen(field, N - 1) + 1, out);
  return 1;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Builds the setter, the test and the getter of one key. The key is pasted into the function names
// and also names the record's field, with key_set as its flag, so a key in the table needs both
// members in qel_record under exactly those names, and a field of the stated type.
#define VLT_QEL_DEFINE_VALUE(key, type, behaviour)                                              \
  int vq_set_qel_##key(type value, int handle) {                                                \
    return tk::set_value<type, &tk::qel_record::key, &tk::qel_record::key##_set>(value, handle, \
                                                                                 tk::SetterKind::behaviour); \
  }                                                                                             \
  int vq_has_qel_##key(int handle) { return tk::has_flag<&tk::qel_record::key##_set>(handle); } \
  int vq_get_qel_##key(type* out, int handle) {                                                 \
    return tk::get_value<type, &tk::qel_record::key, &tk::qel_record::key##_set>(out, handle);  \
  }
// The key table calls the macro once per line, so a new key is added in the table and not here.
// The definitions stand outside the namespace, which is why the macro bodies reach the record and
// templates through tk.
VLT_QEL_VALUE_KEYS(VLT_QEL_DEFINE_VALUE)
#undef VLT_QEL_DEFINE_VALUE

#define VLT_QEL_DEFINE_TRIPLE(key, type)                                                          \
  int vq_set_qel_##key(const type* values, int handle) {                                          \
    return tk::set_triple<type, &tk::qel_record::key, &tk::qel_record::key##_set>(values, handle); \
  }                                                                                               \
  int vq_has_qel_##key(int handle) { return tk::has_flag<&tk::qel_record::key##_set>(handle); }   \
  int vq_get_qel_##key(type* out, int handle) {                                                   \
    return tk::get_triple<type, &tk::qel_record::key, &tk::qel_record::key##_set>(out, handle);   \
  }
VLT_QEL_TRIPLE_KEYS(VLT_QEL_DEFINE_TRIPLE)
#undef VLT_QEL_DEFINE_TRIPLE

#define VLT_QEL_DEFINE_BASIC_TEXT(key, kind)                                                       \
  int vq_set_qel_##key(const char* text, int handle) {                                             \
    return tk::set_text<&tk::qel_record::key, &tk::qel_record::key##_set>(text, handle, tk::TextKind::kind); \
  }                                                                                                \
  int vq_has_qel_##key(int handle) { return tk::has_flag<&tk::qel_record::key##_set>(handle); }    \
  int vq_get_qel_##key(char* out, int handle) {                                                    \
    return tk::get_text<&tk::qel_record::key, &tk::qel_record::key##_set>(out, handle);            \
  }
VLT_QEL_TEXT_KEYS(VLT_QEL_DEFINE_BASIC_TEXT)
VLT_QEL_BASIC_TEXT_KEYS(VLT_QEL_DEFINE_BASIC_TEXT)
#undef VLT_QEL_DEFINE_BASIC_TEXT

#define VLT_QEL_DEFINE_TEXT_CHARS(key, kind)                                                      \
  int vq_get_qel_##key##_char(char* out, int index, int handle) {                                 \
    return tk::get_text_char<&tk::qel_record::key, &tk::qel_record::key##_set>(out, index, handle); \
  }                                                                                               \
  int vq_set_qel_##key##_char(char c, int index, int handle) {                                    \
    return tk::set_text_char<&tk::qel_record::key, &tk::qel_record::key##_set>(c, index, handle); \
  }                                                                                               \
  int vq_get_qel_##key##_size(int handle) { return tk::text_size<&tk::qel_record::key##_set>(handle); }
VLT_QEL_TEXT_KEYS(VLT_QEL_DEFINE_TEXT_CHARS)
#undef VLT_QEL_DEFINE_TEXT_CHARS

#define VLT_QEL_DEFINE_ROW(key)                                                                    \
  int vq_set_qel_##key(const char* text, int handle) {                                             \
    return tk::set_row<sizeof(tk::qel_record::key), &tk::qel_record::key, &tk::qel_record::key##_set>(text, handle); \
  }                                                                                                \
  int vq_has_qel_##key(int handle) { return tk::has_flag<&tk::qel_record::key##_set>(handle); }    \
  int vq_get_qel_##key(char* out, int handle) {                                                    \
    return tk::get_row<sizeof(tk::qel_record::key), &tk::qel_record::key, &tk::qel_record::key##_set>(out, handle); \
  }
VLT_QEL_ROW_KEYS(VLT_QEL_DEFINE_ROW)
#undef VLT_QEL_DEFINE_ROW

int vq_set_qel_descriptor_thresholds(const float* values, int count, int handle) {
  // Thresholds have no separate flag: their count serves as one, and a count of zero means unset.
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  // The whole request is checked before the record changes, so a refused call keeps the old
  // thresholds. A null pointer is accepted with a count of zero, which is the way to clear them.
  if (count < 0 || count > tk::kQelThresholdCapacity || (count > 0 && values == nullptr)) return 0;
  std::copy_n(values, count, record->descriptor_thresholds);
  // After a shorter set, older values remain in the array behind the new count; going from 5
  // thresholds to 2 leaves three of them, which the getters here do not reach.
  record->descriptor_thresholds_count = count;
  return 1;
}

// Reduces the count to 0 or 1, so that callers can compare with 1 as they do for the flagged keys.
int vq_has_qel_descriptor_thresholds(int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  return record->descriptor_thresholds_count != 0 ? 1 : 0;
}

int vq_get_qel_descriptor_thresholds(float* out, int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  if (record->descriptor_thresholds_count == 0 || out == nullptr) return 0;
  // Copies as many values as are stored and takes no buffer size, so the caller should ask for the
  // count first or provide kQelThresholdCapacity places.
  std::copy_n(record->descriptor_thresholds, record->descriptor_thresholds_count, out);
  return 1;
}

int vq_get_qel_descriptor_thresholds_element(float* out, int index, int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  // The count is the bound, not the capacity: with 3 thresholds, indexes 0 to 2 are readable. When
  // none are set the count is 0 and no index passes.
  if (out == nullptr || index < 0 || index >= record->descriptor_thresholds_count) return 0;
  *out = record->descriptor_thresholds[index];
  return 1;
}

// Replaces a threshold that already exists. It never raises the count, so with 3 set, index 3 is
// refused; a longer list has to go through the setter for the whole array.
int vq_set_qel_descriptor_thresholds_element(float value, int index, int handle) {
  tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  if (index < 0 || index >= record->descriptor_thresholds_count) return 0;
  record->descriptor_thresholds[index] = value;
  return 1;
}

// Zero means that no thresholds are set, while -1 marks a bad handle, so the result must be
// checked before it is used as a size.
int vq_get_qel_descriptor_thresholds_count(int handle) {
  const tk::qel_record* record = tk::checked_qel(handle);
  if (record == nullptr) return -1;
  return record->descriptor_thresholds_count;
}
