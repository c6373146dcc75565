#pragma once
// The engine's way out on a fatal condition, and the small call-backs.

namespace vlt {

[[noreturn]] void ReportFaultyWorkUnit();
void EngineMessage(const char* text, int length);
void StatisticsHook(double& a, double& b, double& c, double& d);

}  // namespace vlt
