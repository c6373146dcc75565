// Radii of mol2 atoms by the element part of their names.

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/text_files/mol2_reader.h"

namespace vlt::toolkit {

namespace {

struct NamedRadius {
  std::string_view name;
  float radius;  // Angstrom
};

// Searched in this order; a result is a position in it (from 1).
constexpr std::array<NamedRadius, 19> kNamedRadii{{
    {"H", 1.0f},  {"C", 1.7f},  {"N", 1.65f}, {"O", 1.6f},   {"F", 1.2f},   {"S", 1.9f},  {"P", 1.9f},
    {"CL", 1.9f}, {"SI", 1.6f}, {"MN", 1.2f}, {"CU", 1.25f}, {"ZN", 1.34f}, {"LI", 1.1f}, {"BE", 1.1f},
    {"B", 1.7f},  {"NA", 1.2f}, {"MG", 1.2f}, {"AL", 1.3f},  {"X", 2.0f},
}};

constexpr float kDefaultRadius = 2.0f;
// The longest word looked up, as a "%15s" conversion takes it.
constexpr std::size_t kLookupWidth = 15;

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string first_word_upper(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size() && is_white(name[at])) ++at;
  std::string word;
  while (at < name.size() && !is_white(name[at]) && word.size() < kLookupWidth)
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[at++]))));
  return word;
}

int table_position(std::string_view word) {
  for (std::size_t i = 0; i < kNamedRadii.size(); ++i)
    if (kNamedRadii[i].name == word) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int radius_from_atom_name(int handle, const char* name, float* radius) {
  const std::string word = tk::first_word_upper(name != nullptr ? name : "");
  // The longest leading part found wins: CL1 is chlorine, CA carbon.
  for (std::size_t length = word.size(); length > 0; --length) {
    const int position = tk::table_position(std::string_view(word).substr(0, length));
    if (position == 0) continue;
    if (radius != nullptr) *radius = tk::kNamedRadii[static_cast<std::size_t>(position - 1)].radius;
    return position;
  }
  vq_printf(handle, "WARNING: no match for atom name %-6s (default radius 2.0A assigned\n", word.c_str());
  if (radius != nullptr) *radius = tk::kDefaultRadius;
  return 0;
}
