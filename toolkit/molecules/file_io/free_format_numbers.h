#pragma once
// Numbers read out of text fields the way the molecular file readers need
// them: locale-free, bounded by the field, never past its end.

#include <span>
#include <string_view>

namespace vlt::toolkit {

// Reads up to out.size() reals separated by optional white space, as a
// run of "%f" conversions would; stops at the first text that is not a
// finite real. The number of values read.
int scan_reals(std::string_view text, std::span<float> out);

// The whole token as an int (optional sign, decimal digits); false for
// anything else, including a value outside int.
bool integer_token(std::string_view token, int& value);

// The integer at the start of the text after leading blanks, as "%d"
// reads it; otherwise when the text holds none.
int leading_integer(std::string_view text, int otherwise);

}  // namespace vlt::toolkit
