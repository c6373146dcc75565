#include "toolkit/surfaces/area/area_exp_table.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vlt::toolkit {

namespace {

constexpr std::int64_t kMaxTableEntries = 0x7FFFFFFF / 4 - 1;

AreaTableStep step_of(const area_exp_table& table) {
  // A table of no entries reads as 0 everywhere: q = 0 keeps every index at 0.
  if (table.count == 0) return {std::numeric_limits<float>::infinity(), 0.0F};
  const float tau = kTableRange * table.exponent / static_cast<float>(table.count);
  return {tau, 1.0F / tau};
}

}  // namespace

std::optional<AreaTableStep> prepare_area_table(area_exp_table& table, float alpha_max, double gaussian_scale) {
  if (table.built && !(alpha_max > table.exponent)) return step_of(table);
  const float wanted = alpha_max * kTableRange * kTableResolution;
  if (!std::isfinite(wanted) || wanted < 0.0F || wanted > static_cast<float>(kMaxTableEntries)) return std::nullopt;
  table.exponent = alpha_max;
  table.count = static_cast<int>(wanted);
  table.entries.assign(static_cast<std::size_t>(table.count) + 1, 0.0F);
  table.built = true;
  const AreaTableStep step = step_of(table);
  for (int j = 0; j < table.count; ++j) {
    const double entry = gaussian_scale * std::exp(-(j + 0.5) * static_cast<double>(step.tau));
    // The tail is cut at the first small entry, so the look-up ends there.
    if (entry < kTableFloor) break;
    table.entries[static_cast<std::size_t>(j)] = static_cast<float>(entry);
  }
  return step;
}

}  // namespace vlt::toolkit
