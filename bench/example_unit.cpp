/*
 * Runs three programs in turn, passing files through a scratch directory that lives as long as the
 * call, and times only the last. If making the key or packing the unit fails, it returns early
 * with a message and prepared still false.
 */
#include "bench/example_unit.h"

#include <chrono>
#include <vector>

#include "bench/child_process.h"
#include "bench/scratch_directory.h"

namespace vlt_bench {
namespace {

bool ranCleanly(const ChildResult& result) { return result.exit_code == 0; }

}  // namespace

ExampleRun timeExampleUnit(const ExampleTools& tools) {
  ScratchDirectory run_directory("vlt-example-bench");
  const std::string dir = run_directory.path().string();
  const std::string key = dir + "/demo.key";
  const std::string example = tools.example_dir + "/water-box";
  ChildOptions quiet;
  quiet.capture_output = false;

  ExampleRun run;
  if (!ranCleanly(runChild(tools.key, {key, "--demo"}, quiet))) {
    run.failure = "vltkey --demo failed";
    return run;
  }
  const std::vector<std::string> pack = {
      "--key", key, "--xyz", example + ".xyz", "--keys", example + ".key", "--prm", example + ".prm",
      "--steps", "500", "--dt", "2", "--frame-interval", "0.1", "--temperature", "300",
      "--id", "1,2,3,4", "--out", dir + "/wudata_01.dat"};
  if (!ranCleanly(runChild(tools.pack, pack, quiet))) {
    run.failure = "vltpack failed";
    return run;
  }
  run.prepared = true;

  ChildOptions core = quiet;
  // The core runs inside the scratch directory, so "-dir ." and the suffix 01 lead it to the
  // wudata_01.dat packed above, and it gets the same key file the unit was packed with.
  core.working_directory = run_directory.path();
  core.environment = {{"VLTCORE_KEY_FILE", key}};
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = runChild(tools.core, {"-dir", ".", "-suffix", "01"}, core);
  run.core_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Passed on unjudged: a finished core exits with 100, so the test for 0 used on the two tools
  // would not fit here.
  run.exit_code = result.exit_code;
  return run;
}

}  // namespace vlt_bench
