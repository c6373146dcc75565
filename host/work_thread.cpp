/*
 * Runs one work unit from its input files to its collected results. WorkThread takes the settings
 * and texts from Host(), hands them to Run, and reports the outcome through the atomic status it
 * was given. Run writes the files named after the base name, calls the engine, then reads the
 * engine's output back into Host().results, with the archive and summary lengths going into
 * Host().header. Collection has to follow the engine call, and the results header is prepared only
 * after Run has returned 1.
 */
#include "host/work_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/dynamics/dynamic.h"
#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/engine_callbacks.h"
#include "host/frame_checksums.h"
#include "host/host_state.h"
#include "host/local_files.h"
#include "host/result_sections.h"
#include "host/results_file.h"
#include "host/shutdown_codes.h"
#include "host/whole_file.h"
#include "host/work_file_deletion.h"
#include "runtime/clock_and_signals.h"
#include "runtime/file_operations.h"
#include "runtime/threads.h"

namespace vlt {

namespace {

constexpr std::uint32_t kPauseBeforeEngine = 500;  // ms
constexpr int kArchiveEvery = 10;                  // every tenth frame goes back to the server

// The engine finds its parameter file through the last line of its key file.
std::string parametersLine(const std::string& base) {
  // The leading newline keeps the keyword on a line of its own even when the key text does not end
  // with one.
  return "\n" + std::string(kParametersKeyword) + base + std::string(kParameterFileExtension) + "\n";
}

// The chain stops at the first write that fails. The append to .key must come after the overwrite
// of the same file, which would otherwise wipe the parameter line.
bool writeEngineInputs(const std::string& base, std::string_view coordinates, std::string_view keys,
                       std::string_view parameters) {
  CoreLog("Writing local files:\n");
  const std::string line = parametersLine(base);
  CoreLog("%.*s", static_cast<int>(line.size()), line.data());
  const std::string parameter_file = base + std::string(kParameterFileExtension);
  const bool written = WriteLocalFile((base + ".key").c_str(), keys, kWriteOverwrite) == 0 &&
                       WriteLocalFile((base + ".xyz").c_str(), coordinates, kWriteOverwrite) == 0 &&
                       WriteLocalFile(parameter_file.c_str(), parameters, kWriteOverwrite) == 0 &&
                       WriteLocalFile((base + ".key").c_str(), line, kWriteAppend) == 0;
  if (!written) CoreLog("Error: Could not write local file.  Exiting.\n");
  return written;
}

// Every tenth frame of the archive; the buffer has room for one line past the limit.
bool collectArchiveSection(const std::string& base) {
  HostState& host = Host();
  std::vector<std::uint8_t>& section = host.results.archive;
  try {
    // Allocated at full size before the read, since the number of bytes kept is known only
    // afterwards. ReadArcFrames is told the limit without the extra line room.
    section.assign(kArchiveSectionLimit + kArchiveLineRoom, 0);
  } catch (const std::bad_alloc&) {
    CoreLog("Could not allocate memory for arcfile\n");
    CoreShutdown(NO_ARCHIVE_MEMORY);
  }
  // The frames are checked before any is read, so an archive that fails never reaches the results;
  // its frame files are deleted before the shutdown.
  if (VerifyARCFile() != 0) {
    CoreLog("Error: ARC file integrity could not be confirmed. Exiting\n");
    DeleteFrameFiles(base.c_str());
    CoreShutdown(BAD_FRAME_CHECKSUM);
  }
  const long kept = ReadArcFrames((base + ".arc").c_str(), reinterpret_cast<char*>(section.data()),
                                  kArchiveSectionLimit, kArchiveEvery);
  if (kept < 0) {
    CoreLog("Error: could not open arcfile. Exiting.\n");
    section.clear();
    return false;
  }
  // Cuts the zero-filled buffer to the bytes really read, so that the section and the length
  // stored in the header agree.
  section.resize(static_cast<std::size_t>(kept));
  section.shrink_to_fit();
  host.header.fields.section_length[kSectionArchive] = static_cast<std::uint32_t>(kept);
  return true;
}

bool collectSummarySection(const std::string& base) {
  HostState& host = Host();
  const std::string path = base + ".bed";
  // The cap bounds both the allocation and the length recorded in the header, whatever size the
  // engine's file has grown to.
  const std::uint64_t size = std::min<std::uint64_t>(FileSizeOrZero(path.c_str()), kSummarySectionLimit);
  std::vector<std::uint8_t>& section = host.results.summary;
  section.assign(size, 0);
  if (ReadWholeFile(section.data(), size, path.c_str()) != 0) {
    CoreLog("Error: could not open bedfile.\n");
    // Drops the zero-filled buffer, so a failed read does not leave a section that looks like
    // data. The header length is set only after a good read.
    section.clear();
    return false;
  }
  host.header.fields.section_length[kSectionSummary] = static_cast<std::uint32_t>(size);
  return true;
}

}  // namespace

// The argument must point to a std::atomic<int> that outlives this thread, because the outcome is
// stored through it at the very end.
void* WorkThread(void* status_address) {
  auto& status = *static_cast<std::atomic<int>*>(status_address);
  HostState& host = Host();
  v3ThreadPriority(host.priority_level);

  const WorkUnitFields& fields = host.header.fields;
  // Run takes these four by non-const reference, so the engine gets local copies and the header
  // fields keep their values. The interval is converted on the way: a header value of 250 becomes
  // 25.0 ps.
  int step_count = static_cast<int>(fields.step_count);
  double time_step = fields.time_step;
  double frame_interval = FrameIntervalInPicoseconds(fields);
  double temperature = fields.temperature;
  HostEngineCallbacks callbacks;
  // The three texts are views into Host().payload, which must stay in place until Run has written
  // and displayed them.
  const int result = Run(callbacks, step_count, time_step, frame_interval, temperature, host.names.base.c_str(),
                         host.texts.coordinates, host.texts.keys, host.texts.parameters);
  if (result == 0) {
    status.store(kWorkFailed);
    return nullptr;
  }
  PrepareResultsHeader(kKindResults);
  CoreLog("Leaving Run\n");
  // Stored last, so a thread that reads kWorkDone finds the results header already prepared.
  status.store(kWorkDone);
  return nullptr;
}

int Run(HostCallbacks& callbacks, int& step_count, double& time_step, double& frame_interval,
        double& temperature, const char* base_name, std::string_view coordinates, std::string_view keys,
        std::string_view parameters) {
  const std::string base = base_name;
  // A failed deletion is only logged and the run goes on, whereas a failed input write on the next
  // line ends it.
  if (v3FileDelete((base + ".evd").c_str()) == -1) CoreLog("Could not delete evdfile\n");
  if (!writeEngineInputs(base, coordinates, keys, parameters)) return 0;
  WriteDisplayFromCoordinates(coordinates, keys);

  CoreLog("\n");
  CoreLog("PROJECT=\"%.63s\", NSTEPS=%u, DT=%.4f, DTDUMP=%.6f, TEMP=%.2f\n", base_name,
          static_cast<unsigned>(step_count), time_step, frame_interval, temperature);
  v3Sleep(kPauseBeforeEngine);

  // One char more than the padded length, as for the frame header below.
  char project_name[kProjectNameLength + 1];
  if (PadString(base_name, project_name, kProjectNameLength) != 0) {
    CoreLog("Could not convert project name string.  Exiting.\n");
    return 0;
  }
  char frame_header[kFrameHeaderLength + 1];
  FormatFrameHeader(frame_header);

  // Success is judged by the files collected next, not by a value from this call.
  dynamic(callbacks, step_count, time_step, frame_interval, temperature, frame_header, project_name);
  CoreLog("\nFinished Work Unit:\n");

  // Either failure returns 0 at once, so the log section is collected only when both the archive
  // and the summary were read.
  if (!collectArchiveSection(base)) return 0;
  if (!collectSummarySection(base)) return 0;
  CollectLogSection(base, EmptyEngineLog::warn);
  return 1;
}

}  // namespace vlt
