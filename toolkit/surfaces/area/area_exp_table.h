#pragma once
// The exponential look-up of the Gaussian area: exp() is evaluated only when
// the table is built, never per point pair. A value x looks up entry
// trunc(q * x), the middle of its interval of width tau = 1 / q.

#include <optional>

#include "toolkit/surfaces/state/area_module.h"

namespace vlt::toolkit {

inline constexpr float kTableRange = 40.0F;       // the table reaches 40 * E
inline constexpr float kTableResolution = 200.0F;  // entries per unit of E
inline constexpr double kTableFloor = 1e-8;        // entries below it read as 0

struct AreaTableStep {
  float tau;
  float q;  // 1 / tau
};

// Rebuilds the table when none exists or alpha_max exceeds its exponent,
// else keeps it. Nothing when the exponent is not finite or needs more
// entries than a table array of 32-bit size holds.
std::optional<AreaTableStep> prepare_area_table(area_exp_table& table, float alpha_max, double gaussian_scale);

// The entry at trunc(scaled) for scaled = q * x; 0 at or beyond the table's
// end (and for NaN).
inline float area_table_value(const area_exp_table& table, float scaled) {
  if (!(scaled > -1.0F) || !(scaled < static_cast<float>(table.count))) return 0.0F;
  return table.entries[static_cast<std::size_t>(static_cast<int>(scaled))];
}

}  // namespace vlt::toolkit
