#pragma once
// Numbered versions of file names, free record units and the local date.

#include <span>
#include <string_view>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

struct Engine;

// Version names are the name up to its last non-blank character, "_" and
// the number: name, name_2, name_3, ... with no upper limit. status is
// lower-cased in place; "old" gives the highest version before the first
// free number, "new" the first free one; a name with no file, an empty name
// and any other status leave the name as it is. The NOVERSION switch has no
// effect: numbering is always on.
void version(FixedText<kFileNameLength>& filename, std::span<char> status);
// The same for a status that need not come back (a literal "new").
void version(FixedText<kFileNameLength>& filename, std::string_view status);

// The lowest unit 1..99 that is not open, skipping the input and the log
// unit. With none left: the FREEUNIT message on the log unit and the fatal
// stop.
int freeunit(Engine& e);

// Local date and time: the year modulo 100, month 1-12, day of the month,
// hour 0-23, minute and second.
void calendar(int& year, int& month, int& day, int& hour, int& minute, int& second);

}  // namespace vlt::engine
