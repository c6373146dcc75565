#pragma once
// The key file: the run's base name and directory, the key lines and the
// run-control keywords.

#include <string_view>

namespace vlt::engine {

struct Engine;

// Sets file_names from a file name (the base name drops the extension of
// the last path component), then loads the key file and applies the
// run-control keywords.
void basefile(Engine& e, std::string_view name);
// Loads the non-blank lines of the key file (base name ".key", else the
// directory's "morvin.key") into key_lines and echoes its ECHO lines.
void getkey(Engine& e);
// Sets output_switches and run_switches from the key lines.
void control(Engine& e);

}  // namespace vlt::engine
