/*
 * Tests an atom number against the current atom count and logs a refusal, leaving the caller to
 * skip the entry.
 */
#include "engine/setup/atom_numbers.h"

#include "engine/setup/engine_context.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {

// Taking long long lets wide values be compared before any narrowing.
bool atomInSystem(Engine& e, std::string_view routine, long long atom) {
  if (atom >= 1 && atom <= e.atom_coordinates.count) return true;
  e.files.write(e.io_units.output, "");
  e.files.write(e.io_units.output,
                Record().a(routine).a("  --  Atom Number").i(atom, 6).a(" is not in the System; Ignored").str());
  return false;
}

}  // namespace vlt::engine
