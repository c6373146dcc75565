#pragma once
// The bundled example unit as the real-core tests pack it: one ethanol in
// a box of rigid TIP3P water, ten frames of 50 steps.

#include <string>

#include "tests/host/core_process.h"
#include "tests/support/test_files.h"

namespace vlt_test {

inline std::string exampleFile(const std::string& name) {
  return readFile(std::string(VLTCORE_EXAMPLE_DIR) + "/" + name);
}

inline UnitSpec exampleUnit() {
  UnitSpec spec;
  spec.coordinates = exampleFile("water-box.xyz");
  spec.keys = exampleFile("water-box.key");
  spec.parameters = exampleFile("water-box.prm");
  spec.steps = 500;
  spec.time_step = 2.0f;
  spec.frame_interval = 1.0f;  // units of 0.1 ps: 50 steps a frame
  spec.temperature = 300.0f;
  return spec;
}

}  // namespace vlt_test
