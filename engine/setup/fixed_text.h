#pragma once
// Engine texts have a fixed declared length and are padded with blanks;
// positions count from 1 in the routines that scan them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vlt::engine {

template <std::size_t N>
struct FixedText {
  std::array<char, N> chars;

  FixedText() { chars.fill(' '); }
  explicit FixedText(std::string_view text) { assign(text); }

  // Copies text, cut to N characters and padded with blanks.
  void assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.begin(), n, chars.begin());
    std::fill(chars.begin() + static_cast<std::ptrdiff_t>(n), chars.end(), ' ');
  }
  void clear() { chars.fill(' '); }

  std::string_view view() const { return {chars.data(), N}; }
  // The text up to its last character that is not blank (code above 32).
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && static_cast<unsigned char>(chars[n - 1]) <= 32) --n;
    return {chars.data(), n};
  }
  std::string str() const { return std::string(trimmed()); }

  char* data() { return chars.data(); }
  const char* data() const { return chars.data(); }
  static constexpr std::size_t size() { return N; }
  char& operator[](std::size_t i) { return chars[i]; }
  char operator[](std::size_t i) const { return chars[i]; }

  bool operator==(const FixedText&) const = default;
};

}  // namespace vlt::engine
