#pragma once
// Loading, proving and checking the work unit.

#include <cstdint>
#include <span>
#include <vector>

#include "host/work_unit_header.h"

namespace vlt {

// 0, or -1 on any failure (missing header, short payload, bad stream, bad
// signature); on success the header, payload and texts of Host() are set.
int ReadWorkUnit(const char* path);

// The checks of ReadWorkUnit over a header and the file bytes that follow
// it (bytes past the payload are ignored); sets Host() the same way.
int AcceptWorkUnit(std::span<const std::uint8_t, kHeaderSize> header, std::vector<std::uint8_t> stored);

// 0 when this core may run the unit, else -1 with the shutdown code.
int CheckWorkUnitHeader(int* code);

}  // namespace vlt
