#pragma once
// Proving a results file: its kind, its section lengths and its signature.
// vltunpack proves the files it is given; the core proves the results an
// earlier start of its slot left behind.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/signing_key.h"
#include "host/work_unit_header.h"

namespace vlt {

struct ProvenResults {
  WorkUnitHeader header;  // as stored, fields decoded
  std::vector<std::uint8_t> archive;
  std::vector<std::uint8_t> log;
  std::vector<std::uint8_t> summary;
};

// Empty when file holds a results file signed with key; otherwise what is
// wrong with it, worded to follow the file's name (" is ...", ": ...").
std::string ProveResults(std::span<const std::uint8_t> file, const SigningKey& key, ProvenResults& proven);

}  // namespace vlt
