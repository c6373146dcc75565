#pragma once
// A finished text written to a file in one piece.

#include <string_view>

namespace vlt::toolkit {

// Through the open-file registry: a path the caller has open there is
// written to and left open; otherwise the file is created (truncated) and
// closed. 1; 0 after "Cannot open file %s\n" on standard output when it
// cannot be opened, or after a queued error when the writing fails, in
// which case a file opened here is removed rather than left half-written.
int write_text_file(const char* path, std::string_view text);

}  // namespace vlt::toolkit
