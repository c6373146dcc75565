/*
 * Turns the free-format values of one line into classes, amplitudes and phases.
 */
#include "engine/setup/fold_records.h"

#include <cstddef>

#include "engine/setup/free_format.h"

namespace vlt::engine {

FoldRecord readFoldRecord(std::string_view values) {
  FoldRecord record;
  std::array<int, 6> fold{};
  FreeFormat input(values);
  auto& [a, b, c, d] = record.classes;
  input.readAll(a, b, c, d);
  // No early exit is needed: once a read fails, later ones change nothing.
  for (std::size_t i = 0; i < fold.size(); ++i) input.readAll(record.amplitude[i], record.phase[i], fold[i]);
  torphase(fold, record.amplitude, record.phase);
  return record;
}

}  // namespace vlt::engine
