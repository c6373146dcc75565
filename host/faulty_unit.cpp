/*
 * Turns a faulty work unit into a signed-off report and ends the process; also prints engine
 * messages. The report is written before the unit's files are deleted, so a failed write leaves
 * them for a later start.
 */
#include "host/faulty_unit.h"

#include <algorithm>
#include <cstdint>

#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/file_errors.h"
#include "host/host_state.h"
#include "host/result_sections.h"
#include "host/results_file.h"
#include "host/shutdown_codes.h"
#include "host/work_file_deletion.h"
#include "runtime/clock_and_signals.h"

namespace vlt {

namespace {

constexpr std::uint32_t kPauseBeforeReport = 10000;  // ms
constexpr int kEngineMessageLimit = 999;

// Buffers and recorded lengths are cleared together, so the header prepared afterwards does not
// announce frame data that is no longer there.
void dropFrameSections() {
  HostState& host = Host();
  host.results.archive.clear();
  host.results.summary.clear();
  host.header.fields.section_length[kSectionArchive] = 0;
  host.header.fields.section_length[kSectionSummary] = 0;
}

}  // namespace

void ReportFaultyWorkUnit() {
  HostState& host = Host();
  CoreLog("\nReceived faulty work unit. Notifying server\n");
  dropFrameSections();
  v3Sleep(kPauseBeforeReport);
  const std::string& base = host.names.base;
  CollectLogSection(base, EmptyEngineLog::accept);
  PrepareResultsHeader(kKindFaultyResults);
  ClaimFinishing();
  // Without its report the server never learns of the fault; the unit stays
  // so that a later start, with room on the disk, can report it.
  if (WriteWorkResults(host.names.results.c_str()) != 0) StopOnFileError("Could not write the faulty-unit report");
  const int frames = DeleteFrameFiles(base.c_str());
  const int work = DeleteWorkFiles(base.c_str());
  if (frames != 0 && work != 0) CoreLog("Could not delete work unit files after finishing\n");
  CoreShutdown(BAD_WORK_UNIT);
}

void EngineMessage(const char* text, int length) {
  // A length of 1500 prints at most 999 characters. A negative one becomes 0, because printf
  // treats a negative precision as none and would read on to a NUL.
  const int shown = std::clamp(length, 0, kEngineMessageLimit);
  CoreLog("%.*s\n", shown, text);
}

void StatisticsHook(double&, double&, double&, double&) {}

}  // namespace vlt
