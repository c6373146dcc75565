#pragma once
// Reading words, numbers and file names out of one stored script line. All
// positions are 1-based as the matching rules count them: 0 means absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlt::toolkit::script_text {

// 1-based position of the first occurrence of word in line, 0 when absent.
int position(std::string_view line, std::string_view word);
// The keyword counts: it first occurs after position base.
bool counts_after(std::string_view line, std::string_view word, int base);
// 1-based position of the first of the characters at or after position from.
int first_of(std::string_view line, std::string_view characters, int from);

// The text a value of the keyword at position keyword_pos is read from: what
// follows the first '=' at or after the keyword, else the keyword's text
// from its second character (where no number can be read).
std::string_view value_after(std::string_view line, int keyword_pos);
// The text after the line's first '=' (empty when there is none).
std::string_view after_first_equals(std::string_view line);
// The text from the second character after the word at position word_pos.
std::string_view one_separator_after(std::string_view line, int word_pos, std::string_view word);
// The text after the first of the characters at or after position from.
std::string_view after_first_of(std::string_view line, std::string_view characters, int from);

// Numbers read as "%f", "%d", "%f %f %f" or "%d %d %d" would read them;
// nothing when they cannot all be read.
std::optional<float> read_float(std::string_view text);
std::optional<std::int32_t> read_int(std::string_view text);
bool read_floats(std::string_view text, float (&out)[3]);
bool read_ints(std::string_view text, std::int32_t (&out)[3]);

// The file name of a "file" keyword at position file_pos: after its '=' up
// to the first ',' (a '|' before that comma ends it earlier), else to the
// end of the line without its newline.
std::string file_name_after(std::string_view line, int file_pos);

}  // namespace vlt::toolkit::script_text
