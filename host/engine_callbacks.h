/*
 * Declares the object through which the engine hands the host its messages, finished frames and
 * files to archive or seal, along with two fatal exits that do not return.
 */
#pragma once
// The host's side of the engine's call-back interface.

#include "engine/setup/host_callbacks.h"

namespace vlt {

class HostEngineCallbacks final : public HostCallbacks {
 public:
  void EngineMessage(const char* text, int length) override;
  void FrameFinished(const int& frame, const char* text, int length) override;
  int AddToArc(const int& line_count, char* name, int length) override;
  int AppendChecksum(char* name, int length) override;
  void StatisticsHook(double& a, double& b, double& c, double& d) override;
  [[noreturn]] void ReportFaultyWorkUnit() override;
  [[noreturn]] void ReportFileError() override;
};

}  // namespace vlt
