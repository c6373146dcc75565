#pragma once
// The bundled example work unit run end to end by the built core, as
// ./run-example does: a demo key, the packed unit, then the core on it.

#include <string>

namespace vlt_bench {

struct ExampleTools {
  std::string core;         // vltcore
  std::string pack;         // vltpack
  std::string key;          // vltkey
  std::string example_dir;  // examples/water-box, which holds water-box.xyz, .key and .prm
};

struct ExampleRun {
  bool prepared = false;     // the key and the unit were made
  std::string failure;       // what went wrong before the core ran
  int exit_code = -1;        // the core's (100: finished)
  double core_seconds = 0.0;
};

ExampleRun timeExampleUnit(const ExampleTools& tools);

}  // namespace vlt_bench
