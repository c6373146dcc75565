#pragma once
// The engine call-backs that archive frames and seal files with digests.

namespace vlt {

// 1 on success, 0 on failure.
int AddToArc(int line_count, char* name, int length);
int AppendChecksum(char* name, int length);

}  // namespace vlt
