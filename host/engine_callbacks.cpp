/*
 * Forwards each engine call-back to the free function of the same name and keeps no state of its
 * own. The vlt:: qualifier is needed because, inside a member, the bare name would find the member
 * itself and the call would recurse without end.
 */
#include "host/engine_callbacks.h"

#include "host/faulty_unit.h"
#include "host/file_errors.h"
#include "host/frame_archive.h"
#include "host/progress_file.h"

namespace vlt {

void HostEngineCallbacks::EngineMessage(const char* text, int length) { vlt::EngineMessage(text, length); }

void HostEngineCallbacks::FrameFinished(const int& frame, const char* text, int length) {
  vlt::FrameFinished(frame, text, length);
}

int HostEngineCallbacks::AddToArc(const int& line_count, char* name, int length) {
  return vlt::AddToArc(line_count, name, length);
}

int HostEngineCallbacks::AppendChecksum(char* name, int length) { return vlt::AppendChecksum(name, length); }

void HostEngineCallbacks::StatisticsHook(double& a, double& b, double& c, double& d) {
  vlt::StatisticsHook(a, b, c, d);
}

void HostEngineCallbacks::ReportFaultyWorkUnit() { vlt::ReportFaultyWorkUnit(); }

void HostEngineCallbacks::ReportFileError() { vlt::ReportFileError(); }

}  // namespace vlt
