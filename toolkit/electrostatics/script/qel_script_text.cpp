/*
 * Turns one-based positions in a script line into views of the text behind them, and reads numbers
 * or file names from those views. A failed search gives position 0 or, in the helpers that need a
 * match, an empty view, from which the number readers return no value. The views borrow the
 * caller's line and must not outlive it, while file_name_after returns its own copy.
 */
#include "toolkit/electrostatics/script/qel_script_text.h"

#include <cstdio>

#include "toolkit/foundation/text/character_text.h"

namespace vlt::toolkit::script_text {

namespace {

// The scanf readers need a terminated copy: the line view is not one.
std::string terminated(std::string_view text) { return std::string(text); }

// Position 0 wraps to the largest size_t, so it ends in the empty case like a position past the
// end, where substr could throw.
std::string_view from_position(std::string_view line, int pos) {
  const auto index = static_cast<std::size_t>(pos - 1);
  return index < line.size() ? line.substr(index) : std::string_view{};
}

}  // namespace

int position(std::string_view line, std::string_view word) { return find_position(word, line); }

bool counts_after(std::string_view line, std::string_view word, int base) { return position(line, word) > base; }

int first_of(std::string_view line, std::string_view characters, int from) {
  // An absent word's 0 thus searches the whole line; unclamped, it would wrap and find nothing.
  if (from < 1) from = 1;
  const auto index = line.find_first_of(characters, static_cast<std::size_t>(from - 1));
  return index == std::string_view::npos ? 0 : static_cast<int>(index) + 1;
}

// For "file=a" with the keyword at 1, '=' is at 5 and the view starts at 6. The search crosses
// commas, so a keyword lacking '=' takes a later one's value.
std::string_view value_after(std::string_view line, int keyword_pos) {
  const int equals = first_of(line, "=", keyword_pos);
  if (equals > 0) return from_position(line, equals + 1);
  return from_position(line, keyword_pos + 1);
}

std::string_view after_first_equals(std::string_view line) {
  const int equals = first_of(line, "=", 1);
  return equals > 0 ? from_position(line, equals + 1) : std::string_view{};
}

// "grid 5" with the word at 1 gives 1 + 4 + 1 = 6, the digit.
std::string_view one_separator_after(std::string_view line, int word_pos, std::string_view word) {
  return from_position(line, word_pos + static_cast<int>(word.size()) + 1);
}

std::string_view after_first_of(std::string_view line, std::string_view characters, int from) {
  const int found = first_of(line, characters, from);
  return found > 0 ? from_position(line, found + 1) : std::string_view{};
}

// Text behind the number is ignored: "12abc" reads as 12.
std::optional<float> read_float(std::string_view text) {
  float value = 0.0F;
  if (std::sscanf(terminated(text).c_str(), "%f", &value) != 1) return std::nullopt;
  return value;
}

std::optional<std::int32_t> read_int(std::string_view text) {
  int value = 0;
  if (std::sscanf(terminated(text).c_str(), "%d", &value) != 1) return std::nullopt;
  return value;
}

bool read_floats(std::string_view text, float (&out)[3]) {
  // Read into temporaries so that out stays untouched unless all three numbers are there.
  float v[3] = {0.0F, 0.0F, 0.0F};
  if (std::sscanf(terminated(text).c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  return true;
}

bool read_ints(std::string_view text, std::int32_t (&out)[3]) {
  int v[3] = {0, 0, 0};
  if (std::sscanf(terminated(text).c_str(), "%d %d %d", &v[0], &v[1], &v[2]) != 3) return false;
  for (int i = 0; i < 3; ++i) out[i] = v[i];
  return true;
}

std::string file_name_after(std::string_view line, int file_pos) {
  std::string_view rest = value_after(line, file_pos);
  const auto comma = rest.find(',');
  if (comma != std::string_view::npos) {
    // A missing bar is npos, the largest value, so the comma then wins the comparison.
    const auto bar = rest.find('|');
    return std::string(rest.substr(0, bar < comma ? bar : comma));
  }
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace vlt::toolkit::script_text
