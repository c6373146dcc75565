#pragma once
// The core's process from its command line to its exit code.

namespace vlt {

[[noreturn]] void RunCore(int count, char** arguments);

// Builds every file name from the directory and suffix texts (adding the
// directory's '/'), as the start-up does.
void BuildFileNames();

}  // namespace vlt
