// The molecule's own texts: its name and the name of the file it came from,
// each stored with its NUL.

#include <cstring>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"

namespace vlt::toolkit {

namespace {

using R = molecule_record;

// Describes one text so that the same four functions serve both; the array name, pointer and flag
// must belong to the same field.
struct TextField {
  const char* array_name;
  const char* null_buffer_message;
  char* molecule_record::*data;
  std::int32_t molecule_record::*flag;
};

constexpr TextField kName{"name", "NULL character pointer sent to vq_get_molecule_name\n", &R::name, &R::name_set};
constexpr TextField kFileName{"file_name", "NULL character pointer sent to vq_get_molecule_file_name\n", &R::file_name,
                              &R::file_name_set};

// The stored text's length, found within its array; nullopt when none is
// stored.
std::optional<std::size_t> stored_length(const TextField& field, const molecule_record& record, int handle) {
  // A raised flag alone is not enough, as the pointer is about to be read.
  const char* data = record.*field.data;
  if (record.*field.flag == 0 || data == nullptr) return std::nullopt;
  const std::int64_t bytes = stored_elements(handle, data, 1);
  const std::size_t length = strnlen(data, static_cast<std::size_t>(bytes));
  // A length equal to the array's size means no NUL was found. The text "1abc" in a 5-byte array
  // gives 4, which is below 5 and so accepted.
  if (static_cast<std::int64_t>(length) >= bytes) return std::nullopt;
  return length;
}

// An empty text is refused with 0 and leaves the stored one unchanged, so this call cannot be used
// to clear the field.
int set_text(const TextField& field, const char* text, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (text == nullptr || text[0] == '\0') return 0;
  // The NUL is stored too: "ligand" takes 7 bytes.
  const auto bytes = table_count(static_cast<std::int64_t>(std::strlen(text)) + 1, 1);
  if (!bytes) return 0;
  void* data = obtain_field_array(handle, field.array_name, record->*field.data, *bytes, 1);
  std::memcpy(data, text, static_cast<std::size_t>(*bytes));
  // The record is fetched afresh once the array has been obtained, and the flag is raised only
  // after the text is in place.
  molecule_record& moved = *molecule_record_of(handle);
  moved.*field.data = static_cast<char*>(data);
  moved.*field.flag = 1;
  return 1;
}

// No buffer size is passed, so the caller must provide the text's length plus 1 bytes.
int get_text(const TextField& field, char* buffer, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  if (buffer == nullptr) {
    // This message is sent with the molecule's handle, while the one for a bad handle uses 0.
    vq_printf(handle, "%s", field.null_buffer_message);
    return 0;
  }
  const auto length = stored_length(field, *record, handle);
  if (!length) return 0;
  std::memcpy(buffer, record->*field.data, *length + 1);
  return 1;
}

int has_text(const TextField& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  // Passes on the flag itself, which is 1 after set_text and 0 in a new record.
  return record == nullptr ? -1 : record->*field.flag;
}

// Leaves out the NUL, unlike the lengths of the per-atom names, and gives 0 when no text is
// stored.
int text_length(const TextField& field, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  return static_cast<int>(stored_length(field, *record, handle).value_or(0));
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The name calls answer -1 for a bad handle, so a caller should test for that before reading the
// result as a flag or a length.
int vq_set_molecule_name(const char* text, int handle) { return tk::set_text(tk::kName, text, handle); }
int vq_get_molecule_name(char* buffer, int handle) { return tk::get_text(tk::kName, buffer, handle); }
int vq_has_molecule_name(int handle) { return tk::has_text(tk::kName, handle); }
int vq_get_molecule_name_length(int handle) { return tk::text_length(tk::kName, handle); }

// The file name is only stored as text; nothing here opens the file or looks at its path.
int vq_set_molecule_file_name(const char* text, int handle) { return tk::set_text(tk::kFileName, text, handle); }
int vq_get_molecule_file_name(char* buffer, int handle) { return tk::get_text(tk::kFileName, buffer, handle); }
int vq_has_molecule_file_name(int handle) { return tk::has_text(tk::kFileName, handle); }
int vq_get_molecule_file_name_length(int handle) { return tk::text_length(tk::kFileName, handle); }
