#pragma once
// What the results carry back besides the frames: the start of the engine's
// log, and the header fields that a results file changes.

#include <cstdint>
#include <string>

namespace vlt {

enum class EmptyEngineLog {
  warn,    // an empty or missing log is reported as unreadable
  accept,  // an empty or missing log just gives an empty section
};

// Reads at most the section limit of base + ".log" into the results and
// sets the header's log length; an unreadable log leaves the section empty.
void CollectLogSection(const std::string& base, EmptyEngineLog empty);

// The header becomes a results header of the given kind: section 0, the
// three texts and the reserved words at 0x074 and 0x078 become 0.
void PrepareResultsHeader(std::uint32_t kind);

}  // namespace vlt
