/*
 * Gives every atom record the value of its best matching name pattern by one linear scan of the
 * whole table per record, keeping nothing between records.
 */
#include "toolkit/molecules/text_files/radius_patterns.h"

namespace vlt::toolkit {

namespace {

bool character_matches(char pattern, char actual) { return pattern == '?' || pattern == actual; }

bool pattern_matches(const radius_pattern& pattern, const pdb_atom_record& record) {
  for (int k = 0; k < 4; ++k)
    if (!character_matches(pattern.atom_name[k], record.atom_name[k])) return false;
  for (int k = 0; k < 3; ++k)
    if (!character_matches(pattern.residue_name[k], record.residue_name[k])) return false;
  return character_matches(pattern.chain, record.chain[0]);
}

float best_value(const pdb_atom_record& record, const radius_pattern* patterns, int count) {
  // Starting below 0 lets a pattern made only of "?", whose specificity is 0, still win over no
  // match.
  std::int32_t best = -1;
  float value = 0.0f;
  for (int p = 0; p < count; ++p) {
    // Strictly greater: of equally specific patterns the earlier one stays.
    if (patterns[p].specificity > best && pattern_matches(patterns[p], record)) {
      best = patterns[p].specificity;
      value = patterns[p].value;
    }
  }
  return value;
}

}  // namespace

}  // namespace vlt::toolkit

void match_radius_patterns(const pdb_atom_record* records, int record_count, const radius_pattern* patterns,
                           int pattern_count, float* values) {
  if (records == nullptr || values == nullptr) return;
  // Without a table the count drops to 0, so the loop still writes each value, as 0.0, instead of
  // leaving the caller's array unset.
  if (patterns == nullptr) pattern_count = 0;
  for (int i = 0; i < record_count; ++i) values[i] = vlt::toolkit::best_value(records[i], patterns, pattern_count);
}
