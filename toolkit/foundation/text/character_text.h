#pragma once
// Character and line handling on NUL-terminated byte texts. The caller
// gives every buffer its room; nothing here allocates.

#include <cstdio>
#include <string_view>

namespace vlt::toolkit {

// Room a read_text_line buffer needs: 200 bytes of text and its NUL.
inline constexpr int kTextLineBytes = 201;

// 1-based position of the first occurrence of pattern in text; 0 when
// absent. An empty pattern is found only in an empty text.
int find_position(std::string_view pattern, std::string_view text);

// The text with its trailing blanks cut off (written over with NULs) and
// its leading blanks skipped.
std::string_view trim_blanks_in_place(char* text);

}  // namespace vlt::toolkit

int is_letter(int c);
// Only A-Z and a-z change; bytes 128-255 stay as they are.
void to_lower_in_place(char* text);
void to_upper_in_place(char* text);
int substring_position(const char* pattern, const char* text);
// Trims both texts in place (the last byte of each takes part). Equal
// lengths: 1 when equal, else 0; otherwise the position of the shorter
// within the longer, or 0.
int trimmed_substring_match(char* a, char* b);
// Reads one line ended by LF, CR, CR LF or the end of the stream into a
// buffer of kTextLineBytes; bytes beyond 200 are read and dropped. 1, or 0
// (and an empty text) at the end of the stream with nothing read.
int read_text_line(char* buffer, std::FILE* stream);
// out = prefix (may be NULL), "-" for a negative n, then the digits of |n|;
// a magnitude of 10 or more digits adds no digits.
void name_with_number(const char* prefix, int n, char* out);
// Inserts text (may be NULL) and the digits of |n| after the first p
// characters of buffer's text. 1; 0, buffer unchanged, when p lies outside
// the text.
int insert_name_number(int p, const char* text, int n, char* buffer);
void zero_bytes(void* buffer, int count);
void fill_float_array(float* array, float value, int count);
