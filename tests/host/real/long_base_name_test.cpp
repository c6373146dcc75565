// The core with the real engine on the example unit, in a directory whose
// path makes the base name as long as the host allows: the line that names
// the parameter file is then the longest the host writes into the key file.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/setup/host_callbacks.h"
#include "tests/host/core_process.h"
#include "tests/host/real/example_unit.h"

namespace vlt_test {
namespace {

const std::string kPrompt = " Enter Potential Parameter File Name :  ";

// Both ends of a pipe, closed when it goes; neither end is inherited
// unless a child is given one explicitly.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    for (const int end : ends_) {
      if (end != -1) ::close(end);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return ends_[0] != -1; }
  int readEnd() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
};

class LongBaseNameTest : public CoreTest {
 public:
  void SetUp() override {
    CoreTest::SetUp();
    // base() is directory_ + "/wudata_" + suffix_.
    const std::size_t fixed = (work_.path() + "/" + "/wudata_" + suffix_).size();
    ASSERT_LT(fixed, static_cast<std::size_t>(vlt::kProjectNameLength));
    directory_ = work_.path() + "/" + std::string(vlt::kProjectNameLength - fixed, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(directory_));
    ASSERT_EQ(base().size(), static_cast<std::size_t>(vlt::kProjectNameLength));
  }

  // The core with its standard input on a pipe that nobody writes to or closes.
  Outcome runCoreWithSilentInput() {
    Pipe input;
    EXPECT_TRUE(input.ok());
    ++runs_;
    const auto core = std::make_unique<Process>(core_, normalArguments(), work_.path(), keySetting(), outputPath(),
                                                errorsPath(), input.readEnd());
    Outcome outcome;
    outcome.code = core->wait();
    outcome.output = readFile(outputPath());
    outcome.errors = readFile(errorsPath());
    return outcome;
  }
};

TEST_F(LongBaseNameTest, TheParameterFileIsFoundUnderTheLongestBaseName) {
  ASSERT_TRUE(pack(exampleUnit()));
  const Outcome outcome = runCore();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"\nparameters          " + base() + ".prm\n", "Finished a frame (10)\n",
                                        "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}));

  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  const std::string header = frameHeader60(exampleUnit().identifier);
  EXPECT_EQ(results.archive.substr(0, 64), header + "0010");
  EXPECT_EQ(results.summary.substr(0, 64), header + "0010");
  EXPECT_EQ(results.log.find(kPrompt), std::string::npos);
  EXPECT_TRUE(appearInOrder(results.log, {" Molecular Dynamics Trajectory via Velocity Verlet Algorithm"}));
}

TEST_F(LongBaseNameTest, AnOpenSilentStandardInputDoesNotHoldTheRun) {
  ASSERT_TRUE(pack(exampleUnit()));
  const Outcome outcome = runCoreWithSilentInput();
  ASSERT_EQ(outcome.code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Finished a frame (10)\n", "Veltrane2 Core Shutdown: FINISHED_UNIT\n"}));
  const UnpackedResults results = unpack(resultsPath());
  ASSERT_EQ(results.code, 0);
  EXPECT_EQ(results.archive.substr(0, 64), frameHeader60(exampleUnit().identifier) + "0010");
  EXPECT_EQ(results.log.find(kPrompt), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
