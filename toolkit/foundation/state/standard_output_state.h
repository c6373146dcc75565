#pragma once
// What the toolkit keeps of its standard output: the sink a caller lends.

#include <functional>
#include <string_view>

namespace vlt::toolkit {

// Receives the text as printed: a part of a line, one line or several.
using OutputSink = std::function<void(std::string_view text)>;

}  // namespace vlt::toolkit
