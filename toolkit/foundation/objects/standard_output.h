#pragma once
// The toolkit's standard output: the text its messages send to standard
// output goes through here. It is the process's standard output unless a
// caller that keeps a log of its own (an engine that must print nothing)
// takes the text for a while; standard error is left alone.

#include <string_view>

#include "toolkit/foundation/state/standard_output_state.h"

namespace vlt::toolkit {

void write_standard_output(std::string_view text);
int print_standard_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink for its lifetime and puts the previous one back.
class ScopedOutputSink {
 public:
  explicit ScopedOutputSink(OutputSink sink);
  ~ScopedOutputSink();
  ScopedOutputSink(const ScopedOutputSink&) = delete;
  ScopedOutputSink& operator=(const ScopedOutputSink&) = delete;

 private:
  OutputSink previous_;
};

}  // namespace vlt::toolkit
