#pragma once
// The progress file "wuinfo_<suffix>.dat": one 512-byte record, rewritten whole.

namespace vlt {

// 0 when the header's run settings give at least one frame; else -1 with the
// shutdown code in code, after a log line. SetupProgress divides by the frame
// count, so the start-up calls this first.
int CheckFrameCount(int* code);

// The steps this start still has to run (also stored in the header).
unsigned SetupProgress(const char* base_name);
void FrameFinished(int frame, const char* text, int length);

// Writes the record of Host() to the progress file; a failure is silent.
void WriteProgressRecord();

}  // namespace vlt
