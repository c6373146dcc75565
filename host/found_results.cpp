#include "host/found_results.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/host_state.h"
#include "host/results_proof.h"
#include "host/shutdown_codes.h"
#include "host/signing_key.h"
#include "host/whole_file.h"
#include "host/work_file_deletion.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

// The longest results file the core writes: the header, the largest payload
// and bzip2's bound on a stream longer than its input.
constexpr std::uint64_t kLongestResults =
    kHeaderSize + kResultsPayloadLimit + kResultsPayloadLimit / 100 + 600;

// The header bytes that a results file carries over from its work unit
// unchanged: format version, reserved areas and identifier, time step,
// frame interval and temperature, the reserved word and the compression
// request, and the reserved tail.
struct ByteRange {
  std::size_t offset;
  std::size_t length;
};
constexpr ByteRange kCarriedOver[] = {{0x004, 4}, {0x034, 0x30}, {0x068, 12}, {0x098, 8}, {0x0A0, 352}};

bool sameUnit(const WorkUnitHeader& results, const WorkUnitHeader& unit) {
  return std::all_of(std::begin(kCarriedOver), std::end(kCarriedOver), [&](const ByteRange& range) {
    return std::equal(results.bytes.begin() + range.offset, results.bytes.begin() + range.offset + range.length,
                      unit.bytes.begin() + range.offset);
  });
}

// Empty when the results are whole, signed and of this unit; else why not.
std::string proveOwnResults(const std::string& path, std::uint64_t size, std::uint32_t& kind) {
  if (size > kLongestResults) return " is longer than any results file of the core";
  std::vector<std::uint8_t> file(size);
  if (ReadWholeFile(file.data(), size, path.c_str()) != 0) return " could not be read";
  SigningKey key{};
  if (DeriveSigningKey(key) != 0) return ": the key to prove it could not be had";
  ProvenResults proven;
  std::string fault = ProveResults(file, key, proven);
  WipeMemory(key.data(), key.size());
  if (!fault.empty()) return fault;
  if (!sameUnit(proven.header, Host().header)) return " belongs to another work unit";
  kind = proven.header.fields.kind;
  return {};
}

}  // namespace

void FinishFoundResults() {
  HostState& host = Host();
  const std::string& path = host.names.results;
  v3File probe{};
  if (v3FileOpen(&probe, path.c_str(), kV3FileExists, kV3LockNone) != 0) return;
  std::uint32_t kind = 0;
  const std::string fault = proveOwnResults(path, FileSizeOrZero(path.c_str()), kind);
  if (!fault.empty()) {
    CoreLog("Not the results of this unit: %.256s%.256s; computing the unit\n", path.c_str(), fault.c_str());
    return;
  }
  ClaimFinishing();
  CoreLog("Found the signed results of this unit in %.256s; finishing the clean-up of the start that wrote them\n",
          path.c_str());
  const std::string& base = host.names.base;
  DeleteFrameFiles(base.c_str());
  if (kind == kKindResults) CoreShutdown(FINISHED_UNIT);
  DeleteWorkFiles(base.c_str());
  CoreShutdown(BAD_WORK_UNIT);
}

}  // namespace vlt
