#pragma once
// Loading, proving and checking the work unit.

namespace vlt {

// 0, or -1 on any failure (missing header, short payload, bad stream, bad
// signature); on success the header, payload and texts of Host() are set.
int ReadWorkUnit(const char* path);

// 0 when this core may run the unit, else -1 with the shutdown code.
int CheckWorkUnitHeader(int* code);

}  // namespace vlt
