// The progress record that the client reads, copied by the engine double
// right after every frame, across a start that is killed and resumed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/host/core_process.h"

namespace vlt_test {
namespace {

void appendLE32(std::string& record, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// 101, the protein name in 80 bytes (at most 40 characters, then zeros),
// total frames, frames completed, steps per frame, 416 zero bytes; numbers
// least significant byte first.
std::string progressRecord(const std::string& protein, std::uint32_t total, std::uint32_t completed,
                           std::uint32_t steps_per_frame) {
  std::string record;
  appendLE32(record, 101);
  std::string name = protein.substr(0, 40);
  name.resize(80, '\0');
  record += name;
  appendLE32(record, total);
  appendLE32(record, completed);
  appendLE32(record, steps_per_frame);
  record.resize(512, '\0');
  return record;
}

using ProgressFileTest = CoreTest;

TEST_F(ProgressFileTest, RecordAfterEveryFrameAcrossARestart) {
  UnitSpec spec;
  spec.title = "a protein title of forty-five characters here";
  ASSERT_EQ(spec.title.size(), 45u);
  ASSERT_TRUE(pack(spec));
  writeFile(inDirectory("double-snapshots"), "");
  writeFile(inDirectory("double-kill-after"), "6");

  ASSERT_EQ(runCore().code, -9) << coreLog();
  ASSERT_EQ(runCore().code, 100) << coreLog();
  EXPECT_TRUE(appearInOrder(coreLog(), {"Protein: a protein title of forty-five characters\n",
                                        "- Frames Completed: 6, Remaining: 14\n",
                                        "- Dynamic steps required: 350\n\n"}));

  for (std::uint32_t frame = 1; frame <= 20; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "progress-after-%04u.bin", frame);
    EXPECT_EQ(readFile(inDirectory(name)), progressRecord("a protein title of forty-five characters", 20, frame, 25))
        << name;
  }
  EXPECT_FALSE(exists(progressPath()));
}

}  // namespace
}  // namespace vlt_test
