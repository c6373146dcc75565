// Name-list files: the names of molecule files, one per line.

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/lists/molecule_lists.h"
#include "toolkit/molecules/text_files/pdb_gathering.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

struct ListedNames {
  std::string characters;  // each name with its terminator
  std::vector<std::int32_t> offsets{0};
};

// One line's name; false at the end of the stream, where a line without
// its newline is dropped. A comment line gives no name (*kept false).
bool read_name_line(std::FILE* stream, std::string& name, bool& kept) {
  name.clear();
  bool seen_other = false;
  bool comment = false;
  bool after_equals = false;
  bool cut = false;  // a NUL would split the packed names
  int c = 0;
  while ((c = std::getc(stream)) != EOF && c != '\n') {
    if (!seen_other && c != ' ') {
      seen_other = true;
      comment = c == '!';
    }
    if (c == '\0') cut = true;
    if (comment || cut || (after_equals && c == ' ')) continue;
    after_equals = c == '=';
    name.push_back(static_cast<char>(c));
  }
  kept = !comment;
  return c != EOF;
}

// false when the names outgrow what a table can record.
bool add_name(ListedNames& listed, const std::string& name) {
  const std::int64_t total = static_cast<std::int64_t>(listed.characters.size()) + name.size() + 1;
  if (total > INT_MAX || listed.offsets.size() >= INT_MAX / sizeof(std::int32_t)) return false;
  listed.characters += name;
  listed.characters += '\0';
  listed.offsets.push_back(static_cast<std::int32_t>(total));
  return true;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int read_name_list_file(int handle, const char* path, file_name_list* names) {
  if (names == nullptr) return 0;
  if (find_memory_table(handle) < 0) return -1;
  tk::ListedNames listed;
  {
    tk::RegisteredFile file(path, "r");
    if (!file) {
      vq_printf(handle, "Cannot open file %s\n", path != nullptr ? path : "");
      return 0;
    }
    std::string name;
    bool kept = false;
    while (tk::read_name_line(file.get(), name, kept)) {
      if (!kept) continue;
      if (!tk::add_name(listed, name)) {
        error_printf("name-list file %s holds more names than a memory table can take\n", path);
        return 0;
      }
    }
  }
  const std::vector<char> characters(listed.characters.begin(), listed.characters.end());
  names->count = static_cast<std::int32_t>(listed.offsets.size() - 1);
  names->offsets = tk::named_copy(handle, listed.offsets, "file_list.pos");
  names->characters = tk::named_copy(handle, characters, "file_list.file");
  return 1;
}
