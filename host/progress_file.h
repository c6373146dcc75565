#pragma once
// The progress file "wuinfo_<suffix>.dat": one 512-byte record, rewritten whole.

#include <cstdint>

#include "host/work_unit_header.h"

namespace vlt {

// 0 when the header's run settings are ones the engine can run and give at
// least one frame; else -1 with the shutdown code in code, after a log line.
// The start-up calls this before SetupProgress.
int CheckFrameCount(int* code);

// Steps per frame and the frames of the full step count that the engine
// writes for these run settings, by the engine's own rule; 0 when none.
int UnitStepsPerFrame(const WorkUnitFields& fields);
std::uint32_t UnitFrameCount(const WorkUnitFields& fields);

// The steps this start still has to run (also stored in the header).
unsigned SetupProgress(const char* base_name);
void FrameFinished(int frame, const char* text, int length);

// Writes the record of Host() to the progress file; a failure is silent.
void WriteProgressRecord();

}  // namespace vlt
