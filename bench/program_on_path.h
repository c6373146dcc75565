#pragma once
// A peer program found on PATH at run time, as a shell would find it.

#include <optional>
#include <string>
#include <string_view>

namespace vlt_bench {

// The first executable regular file called name in a folder of PATH; empty
// entries (the current directory) are never searched.
std::optional<std::string> findProgram(std::string_view name);

}  // namespace vlt_bench
