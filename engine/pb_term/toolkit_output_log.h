#pragma once
// While one lives, the toolkit's standard output goes into the engine log,
// a record per line: without -echo the core prints nothing, and what the
// solver and the area calculation say belongs beside the term's own lines.
// A last line without its line end is written when it goes.

#include <string>
#include <string_view>

#include "toolkit/foundation/objects/standard_output.h"

namespace vlt::engine {

struct Engine;

class ToolkitOutputLog {
 public:
  explicit ToolkitOutputLog(Engine& e);
  ~ToolkitOutputLog();
  ToolkitOutputLog(const ToolkitOutputLog&) = delete;
  ToolkitOutputLog& operator=(const ToolkitOutputLog&) = delete;

 private:
  void take(std::string_view text);

  Engine& e_;
  std::string partial_;  // the text after the last line end
  vlt::toolkit::ScopedOutputSink sink_;
};

}  // namespace vlt::engine
