/*
 * Works on bytes, not on characters of any wider encoding. Case changes go through two tables
 * built at compile time, searches through find_position with its 1-based result, and line reading
 * through at_line_end, which decides where a line stops. The functions that build names assemble
 * the result in a string first and copy it out with its NUL.
 */
#include "toolkit/foundation/text/character_text.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vlt::toolkit {

namespace {

constexpr int kTextLineLimit = kTextLineBytes - 1;

// Each byte first maps to itself, then the 26 letters are overwritten, so all other bytes pass
// through unchanged.
constexpr std::array<unsigned char, 256> case_table(char from, char to) {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int i = 0; i < 26; ++i) table[static_cast<unsigned char>(from + i)] = static_cast<unsigned char>(to + i);
  return table;
}

constexpr auto kLower = case_table('A', 'a');
constexpr auto kUpper = case_table('a', 'A');

void map_bytes(char* text, const std::array<unsigned char, 256>& table) {
  // The cast to unsigned char keeps bytes above 127 from becoming negative indices where char is
  // signed.
  for (; *text != '\0'; ++text) *text = static_cast<char>(table[static_cast<unsigned char>(*text)]);
}

// Line ends are LF, CR or CR LF; the byte after a lone CR is put back.
bool at_line_end(int c, std::FILE* stream) {
  if (c == '\n') return true;
  if (c != '\r') return false;
  const int next = std::fgetc(stream);
  if (next != '\n' && next != EOF) std::ungetc(next, stream);
  return true;
}

}  // namespace

int find_position(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty() ? 1 : 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string_view trim_blanks_in_place(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  std::size_t start = 0;
  while (start < length && text[start] == ' ') ++start;
  return {text + start, length - start};
}

}  // namespace vlt::toolkit

int is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0; }

void to_lower_in_place(char* text) { vlt::toolkit::map_bytes(text, vlt::toolkit::kLower); }

void to_upper_in_place(char* text) { vlt::toolkit::map_bytes(text, vlt::toolkit::kUpper); }

int substring_position(const char* pattern, const char* text) { return vlt::toolkit::find_position(pattern, text); }

// "ab " and " cab" trim to "ab" and "cab" and give 2. A text of blanks alone matches only another
// such text, as an empty pattern is not found in a longer one.
int trimmed_substring_match(char* a, char* b) {
  const std::string_view ta = vlt::toolkit::trim_blanks_in_place(a);
  const std::string_view tb = vlt::toolkit::trim_blanks_in_place(b);
  if (ta.size() == tb.size()) return ta == tb ? 1 : 0;
  return ta.size() < tb.size() ? vlt::toolkit::find_position(ta, tb) : vlt::toolkit::find_position(tb, ta);
}

// An empty line gives 1 with an empty text, which tells it from the end of the stream.
int read_text_line(char* buffer, std::FILE* stream) {
  int stored = 0;
  int c = std::fgetc(stream);
  if (c == EOF) {
    buffer[0] = '\0';
    return 0;
  }
  for (; c != EOF && !vlt::toolkit::at_line_end(c, stream); c = std::fgetc(stream)) {
    // A line of 250 bytes stores 200; the other 50 are still read, so the next call starts on the
    // next line.
    if (stored < vlt::toolkit::kTextLineLimit) buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = '\0';
  return 1;
}

void name_with_number(const char* prefix, int n, char* out) {
  std::string name = prefix ? prefix : "";
  if (n < 0) name += '-';
  // Widened before taking the magnitude, since that of the smallest int does not fit an int.
  const std::int64_t magnitude = std::llabs(static_cast<long long>(n));
  if (magnitude < 1000000000) name += std::to_string(magnitude);
  std::memcpy(out, name.c_str(), name.size() + 1);
}

// The sign is dropped: text "ab" and n = -7 at p = 3 turn "xyzw" into "xyzab7w".
int insert_name_number(int p, const char* text, int n, char* buffer) {
  std::string whole = buffer;
  if (p < 0 || static_cast<std::size_t>(p) > whole.size()) return 0;
  std::string inserted = text ? text : "";
  inserted += std::to_string(std::llabs(static_cast<long long>(n)));
  whole.insert(static_cast<std::size_t>(p), inserted);
  std::memcpy(buffer, whole.c_str(), whole.size() + 1);
  return 1;
}

void zero_bytes(void* buffer, int count) {
  // A negative count must not reach memset, where it would become a huge size.
  if (count > 0) std::memset(buffer, 0, static_cast<std::size_t>(count));
}

void fill_float_array(float* array, float value, int count) {
  for (int i = 0; i < count; ++i) array[i] = value;
}
