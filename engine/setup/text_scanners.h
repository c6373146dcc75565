#pragma once
// Scanners for the engine's fixed-length, blank-padded texts. Positions
// count from 1: a scan position `next` says where scanning starts and is
// moved past what was taken. Any character with a code of 32 or less is a
// blank. Input texts come as their full declared width (FixedText::view(),
// not trimmed()); output texts are filled over their whole span (pass a
// FixedText's `chars`) and blank-padded. Nothing allocates.

#include <span>
#include <string_view>

namespace vlt::engine {

struct Engine;

// The next blank-delimited word from next; next is left at the blank that
// ends it. A word that runs up to the last character of the string is not
// taken (text blank, next unchanged), nor is anything when only blanks remain.
void gettext(std::string_view string, std::span<char> text, int& next);

// The next word that starts with a letter (A-Z, a-z), up to a blank or a
// comma; next is left at the character that ended it, or one past a comma.
// Not taken, as in gettext, when it runs to the end of the string.
void getword(std::string_view string, std::span<char> word, int& next);

// The text between the next two double quotes; next moves past the closing
// one. Without such a pair the text is blank and next unchanged.
void getstring(std::string_view string, std::span<char> text, int& next);

// The next integer from next up to the last non-blank character: blanks and
// minus signs before it are skipped (a minus makes it negative, more of them
// do not change that), the digit run ends at a blank, comma, semicolon or
// underscore (next left there) or at the last non-blank character (next
// moves past it); only its first ten digits count. Refused, with value 0 and
// next unchanged: any other character before the first digit or inside the
// run, and a value that does not fit 32 bits.
void getnumb(std::string_view string, int& value, int& next);

// A digit string of at most 10 characters after leading blanks, as an
// integer; no sign. Longer than 10 characters: 0 and the Too Long message
// on the log unit. Other characters: 0, and the Non-Numeric message when
// the debug flag is set. A blank text, and a value that does not fit 32
// bits, give 0 without a message.
int number(Engine& e, std::string_view string);

// Writes the decimal digits of |value| (stored back into value) into
// string. The digit count is the value's own, cut to the string, raised to
// size when size is larger, and never beyond the string; size returns it.
// Leading zeros fill the count. size > 0 on entry puts the digits at the
// left, otherwise they are right-justified; the rest is blank. Values above
// 9999999 keep all their digits. -2147483648, whose absolute value has no
// 32-bit form, writes the digits 2147483648 and is stored back unchanged.
void numeral(int& value, std::span<char> string, int& size);

// Position of the last non-blank character before the first NUL; 0 if none.
int trimtext(std::string_view string);
// Position of the first non-blank character; 0 if none.
int nexttext(std::string_view string);

void upcase(std::span<char> string);
void lowcase(std::span<char> string);

// Appends "." and extension (up to its last non-blank character) to a name
// that has no extension (no "." after its last "/", "\", "]", ":" or "~")
// when no file of exactly that name exists. The appended part is cut at the
// end of the text.
void suffix(std::span<char> filename, std::string_view extension);

// The first entry 1..count of command_args not yet taken, now marked taken
// (entry 0 holds the program's name and is never handed out); exist false
// and a blank string when none is left.
void nextarg(Engine& e, std::span<char> string, bool& exist);

}  // namespace vlt::engine
