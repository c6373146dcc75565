// The fixed-column radius and charge pattern files.

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/file_io/free_format_numbers.h"
#include "toolkit/molecules/text_files/radius_patterns.h"
#include "toolkit/molecules/file_io/registered_file.h"

namespace vlt::toolkit {

namespace {

// 0-based columns of the fields.
constexpr std::size_t kAtomColumn = 0;
constexpr std::size_t kResidueColumn = 6;
// Read in charge mode only; in radius mode this column is already part of the value.
constexpr std::size_t kChainColumn = 13;
constexpr std::size_t kRadiusValueColumn = 12;
constexpr std::size_t kChargeValueColumn = 15;

std::int32_t specificity_of(const radius_pattern& pattern) {
  std::int32_t bits = 0;
  for (int k = 0; k < 4; ++k)
    if (pattern.atom_name[k] != '?') bits |= 1 << k;
  for (int k = 0; k < 3; ++k)
    if (pattern.residue_name[k] != '?') bits |= 1 << (4 + k);
  if (pattern.chain != '?') bits |= 1 << 7;
  return bits;
}

bool is_blank_text(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

void blanks_to_wildcards(char (&field)[4]) { std::replace(std::begin(field), std::end(field), ' ', '?'); }

// Charge mode turns a field into wildcards only when it is blank throughout; in a partly filled
// field the blanks stay blanks.
void all_blank_to_wildcards(char (&field)[4]) {
  if (is_blank_text(std::string_view(field, 4))) std::fill(std::begin(field), std::end(field), '?');
}

// A pattern line is the upper-cased text up to the first "!" after column 1.
// nullopt when no value can be read at the mode's value column.
std::optional<radius_pattern> parse_pattern_line(std::string_view line, int mode) {
  const std::size_t value_column = mode == kPatternModeRadius ? kRadiusValueColumn : kChargeValueColumn;
  // This also guards the fixed-column copies below: the name fields end before column 12, and the
  // chain column lies before the charge value column.
  if (line.size() <= value_column) return std::nullopt;
  radius_pattern pattern{};
  // The span has room for one real, so just the first number from the value column on is taken.
  if (scan_reals(line.substr(value_column), std::span<float>(&pattern.value, 1)) != 1) return std::nullopt;
  std::memcpy(pattern.atom_name, line.data() + kAtomColumn, 4);
  std::memcpy(pattern.residue_name, line.data() + kResidueColumn, 4);
  if (mode == kPatternModeRadius) {
    blanks_to_wildcards(pattern.atom_name);
    blanks_to_wildcards(pattern.residue_name);
    pattern.chain = '?';
  } else {
    all_blank_to_wildcards(pattern.atom_name);
    all_blank_to_wildcards(pattern.residue_name);
    pattern.chain = line[kChainColumn] == ' ' ? '?' : line[kChainColumn];
  }
  // Computed last, since it depends on the wildcards put in above.
  pattern.specificity = specificity_of(pattern);
  return pattern;
}

// The kept characters of a line: at most the first 21, cut at an "!" in
// column 2 or later, upper-cased.
std::string pattern_text(const char* line) {
  std::string text(line, std::min(std::strlen(line), static_cast<std::size_t>(kPatternLineWidth)));
  // The search starts at the second character; read_patterns has already skipped lines that begin
  // with "!".
  if (const std::size_t bang = text.find('!', 1); bang != std::string::npos) text.resize(bang);
  to_upper_in_place(text.data());
  return text;
}

// Owns the growing array until release() hands it over, so an early return on a bad line frees it.
// made() must be checked before the first add, which writes without testing the pointer.
class PatternTable {
 public:
  explicit PatternTable(int handle) : handle_(handle) {
    patterns_ =
        static_cast<radius_pattern*>(malloc_Z_array(handle, kPatternGrowth, sizeof(radius_pattern), "r", nullptr));
  }
  ~PatternTable() {
    if (patterns_ != nullptr) free_Z_array(handle_, patterns_);
  }
  // A copy would hold the same array, and both destructors would free it.
  PatternTable(const PatternTable&) = delete;
  PatternTable& operator=(const PatternTable&) = delete;

  bool made() const { return patterns_ != nullptr; }
  // Room is always left for one more: the array grows when the count
  // reaches a multiple of 100.
  void add(const radius_pattern& pattern) {
    patterns_[count_++] = pattern;
    // The hundredth pattern fills slot 99, brings the count to 100 and asks for an array of 200.
    if (count_ % kPatternGrowth == 0)
      patterns_ = static_cast<radius_pattern*>(
          realloc_Z_array(handle_, count_ + kPatternGrowth, sizeof(radius_pattern), "r", patterns_));
  }
  int count() const { return count_; }
  // Leaves null behind, so the destructor does not free what the caller now owns.
  radius_pattern* release() { return std::exchange(patterns_, nullptr); }

 private:
  int handle_;
  radius_pattern* patterns_ = nullptr;
  int count_ = 0;
};

// 0 when the file reads to its end, else the number of the first pattern
// line that holds no value.
int read_patterns(std::FILE* stream, int mode, PatternTable& table) {
  char line[kTextLineBytes];
  bool title_seen = false;
  int number = 0;
  while (read_text_line(line, stream) == 1) {
    // Comment, title and blank lines count too, so the number reported is the line's position in
    // the file.
    ++number;
    if (line[0] == '!') continue;
    // The first line that does not start with "!" is taken as the title whatever it holds, even
    // when it is blank or looks like a pattern.
    if (!title_seen) {
      title_seen = true;
      continue;
    }
    const std::string text = pattern_text(line);
    // Catches lines that become blank once the text from "!" on is cut off.
    if (is_blank_text(text)) continue;
    const auto pattern = parse_pattern_line(text, mode);
    if (!pattern) return number;
    table.add(*pattern);
  }
  return 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The outputs are set only after the whole file has been read, so a refused file leaves patterns
// and count as they were. A missing value is reported twice, through the error queue and through
// vq_printf.
int read_pattern_file(int handle, const char* path, radius_pattern** patterns, int* count, int mode) {
  if (mode != tk::kPatternModeCharge && mode != tk::kPatternModeRadius) {
    error_printf("unknown pattern file mode %d in read_pattern_file\n", mode);
    return 0;
  }
  if (path == nullptr || patterns == nullptr || count == nullptr) return 0;
  tk::RegisteredFile file(path, "r");
  if (!file) {
    vq_printf(handle, "Cannot open file %s\n", path);
    return 0;
  }
  tk::PatternTable table(handle);
  if (!table.made()) return 0;
  if (const int bad_line = tk::read_patterns(file.get(), mode, table); bad_line != 0) {
    error_printf("no value on pattern line %d of %s\n", bad_line, path);
    vq_printf(handle, "no value on pattern line %d of %s\n", bad_line, path);
    return 0;
  }
  *count = table.count();
  *patterns = table.release();
  return 1;
}
