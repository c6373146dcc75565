#include "runtime/processes.h"

namespace {

constexpr int kLowestNice = 20;
constexpr int kHighestLevel = 255;

}  // namespace

int v3LevelToNice(std::uint8_t level) { return kLowestNice - level * 1000 / 12700; }

// Nice 20 is the lowest priority there is, so it maps to the lowest level like
// every value beyond the range; the formula alone would reach 256 and wrap.
std::uint8_t v3NiceToLevel(int nice) {
  if (nice < 0 || nice >= kLowestNice) return 0;
  return static_cast<std::uint8_t>(kHighestLevel - nice * 1000 / 78);
}
