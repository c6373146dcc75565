#include "engine/setup/record_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vlt::engine {
namespace {

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(std::max(width, 0)), '*'); }

// Right-justifies a field text, or fills the field with asterisks when the
// text does not fit.
std::string justified(std::string text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return asterisks(width);
  text.insert(0, w - text.size(), ' ');
  return text;
}

// The optional zero before the decimal point goes first when the field is
// too narrow for it.
void dropLeadingZeroIfTooWide(std::string& text, int width) {
  if (text.size() <= static_cast<std::size_t>(width)) return;
  const std::size_t zero = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (text.size() > zero + 1 && text[zero] == '0' && text[zero + 1] == '.') {
    text.erase(zero, 1);
  }
}

std::string notFinite(double value, int width) {
  if (std::isnan(value)) return justified("NaN", width);
  const std::string sign = value < 0 ? "-" : "";
  const std::string full = sign + "Infinity";
  if (full.size() <= static_cast<std::size_t>(std::max(width, 0))) return justified(full, width);
  return justified(sign + "Inf", width);
}

// printf's conversion into a string, rounding the exact binary value to
// nearest (ties to even) in the current rounding mode.
template <typename... Args>
std::string printed(const char* format, Args... args) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, format, args...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string large(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(large.data(), large.size(), format, args...);
  large.resize(static_cast<std::size_t>(n));
  return large;
}

// Appends the exponent: the letter and two digits up to 99, three digits
// without the letter up to 999.
bool appendExponent(std::string& text, int exponent, char letter) {
  const int magnitude = std::abs(exponent);
  if (magnitude > 999) return false;
  if (magnitude <= 99) text.push_back(letter);
  text.push_back(exponent < 0 ? '-' : '+');
  char digits[4];
  std::snprintf(digits, sizeof digits, magnitude <= 99 ? "%02d" : "%03d", magnitude);
  text += digits;
  return true;
}

std::string formatExponent(double value, int width, int decimals, char letter) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return notFinite(value, width);
  if (decimals < 1) return asterisks(width);
  std::string text = std::signbit(value) ? "-0." : "0.";
  int exponent = 0;
  if (value == 0.0) {
    text.append(static_cast<std::size_t>(decimals), '0');
  } else {
    // d.ddde+x from printf carries a rounding into the exponent already.
    const std::string scientific = printed("%.*e", decimals - 1, std::fabs(value));
    const std::size_t e = scientific.find('e');
    if (e == std::string::npos) return asterisks(width);
    text.push_back(scientific[0]);
    if (decimals > 1) text.append(scientific, 2, e - 2);
    exponent = std::atoi(scientific.c_str() + e + 1) + 1;
  }
  if (!appendExponent(text, exponent, letter)) return asterisks(width);
  dropLeadingZeroIfTooWide(text, width);
  return justified(std::move(text), width);
}

}  // namespace

std::string formatI(long long value, int width) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return justified(std::string(digits, result.ptr), width);
}

std::string formatF(double value, int width, int decimals) {
  if (width <= 0) return {};
  if (!std::isfinite(value)) return notFinite(value, width);
  // '#' keeps the decimal point also with no decimals, as F5.0 writes "   3.".
  std::string text = printed("%#.*f", std::max(decimals, 0), value);
  dropLeadingZeroIfTooWide(text, width);
  return justified(std::move(text), width);
}

std::string formatD(double value, int width, int decimals) { return formatExponent(value, width, decimals, 'D'); }

std::string formatE(double value, int width, int decimals) { return formatExponent(value, width, decimals, 'E'); }

std::string formatA(std::string_view text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  std::string field(w - text.size(), ' ');
  field += text;
  return field;
}

Record& Record::i(long long value, int width) {
  text_ += formatI(value, width);
  return *this;
}

Record& Record::f(double value, int width, int decimals) {
  text_ += formatF(value, width, decimals);
  return *this;
}

Record& Record::d(double value, int width, int decimals) {
  text_ += formatD(value, width, decimals);
  return *this;
}

Record& Record::e(double value, int width, int decimals) {
  text_ += formatE(value, width, decimals);
  return *this;
}

Record& Record::a(std::string_view text) {
  text_ += text;
  return *this;
}

Record& Record::a(std::string_view text, int width) {
  text_ += formatA(text, width);
  return *this;
}

Record& Record::x(int blanks) {
  text_.append(static_cast<std::size_t>(std::max(blanks, 0)), ' ');
  return *this;
}

}  // namespace vlt::engine
