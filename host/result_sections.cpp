/*
 * Fills the parts of the shared HostState that WriteWorkResults later writes out: the log bytes
 * with their length, and the header fields that differ in a results file. The two functions set
 * different fields, so either may run first.
 */
#include "host/result_sections.h"

#include <algorithm>
#include <vector>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/whole_file.h"

namespace vlt {

void CollectLogSection(const std::string& base, EmptyEngineLog empty) {
  HostState& host = Host();
  const std::string path = base + ".log";
  const auto size =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(FileSizeOrZero(path.c_str()), kLogSectionLimit));
  CoreLog("logfile size: %u\n", size);
  std::vector<std::uint8_t>& section = host.results.log;
  section.assign(size, 0);
  const bool read = size != 0 || empty == EmptyEngineLog::warn;
  if (read && ReadWholeFile(section.data(), size, path.c_str()) != 0) {
    CoreLog("Warning: Core could not open logfile.\n");
    section.clear();
  }
  // Taken from the vector, so a failed read gives length 0 and the header never claims more log
  // than is held.
  host.header.fields.section_length[kSectionLog] = static_cast<std::uint32_t>(section.size());
}

void PrepareResultsHeader(std::uint32_t kind) {
  WorkUnitFields& fields = Host().header.fields;
  fields.kind = kind;
  for (const Section section : {kSectionZero, kSectionCoordinates, kSectionKeys, kSectionParameters}) {
    fields.section_length[static_cast<std::size_t>(section)] = 0;
  }
  fields.reserved_74 = 0;
  fields.reserved_78 = 0;
}

}  // namespace vlt
