#pragma once
// The host side of a benchmark run: it drops the engine's messages and
// frames and, when the engine reports the unit as faulty, ends the
// benchmark with the reason from the engine log (likewise when the engine
// cannot write its files).

#include <filesystem>

#include "engine/setup/host_callbacks.h"

namespace vlt_bench {

class QuietHost : public vlt::HostCallbacks {
 public:
  explicit QuietHost(std::filesystem::path engine_log) : engine_log_(std::move(engine_log)) {}

  void EngineMessage(const char*, int) override {}
  void FrameFinished(const int&, const char*, int) override {}
  int AddToArc(const int&, char*, int) override { return 1; }
  int AppendChecksum(char*, int) override { return 1; }
  void StatisticsHook(double&, double&, double&, double&) override {}
  [[noreturn]] void ReportFaultyWorkUnit() override;
  [[noreturn]] void ReportFileError() override;

 private:
  std::filesystem::path engine_log_;
};

}  // namespace vlt_bench
