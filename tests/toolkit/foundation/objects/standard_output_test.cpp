// The toolkit's standard output: the process's own until a caller takes it,
// then the caller's, for the printer and the direct prints alike, and back
// again when the guard goes.

#include "toolkit/foundation/objects/standard_output.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"

namespace {

using vlt::toolkit::OutputSink;
using vlt::toolkit::print_standard_output;
using vlt::toolkit::ScopedOutputSink;

// The type tag under which SetUp registers a plain int as an object, so both handles used below
// are real toolkit objects.
constexpr int kTag = 3;

class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    ASSERT_EQ(register_object_type(kTag, "molecule", sizeof(int), 100), 1);
    int handle = 0;
    ASSERT_NE(vlt::toolkit::make_object<int>(kTag, handle), nullptr);
    loud_ = handle;
    // Only the first handle is given a verbosity. The second is left as created, and the sink test
    // relies on vq_printf returning 0 for it.
    vq_set_verbosity("standard", loud_);
    ASSERT_NE(vlt::toolkit::make_object<int>(kTag, handle), nullptr);
    quiet_ = handle;
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  // The sink holds a reference, so the string must outlive the guard that installs it. It appends,
  // so several prints join into one text.
  static OutputSink into(std::string& text) {
    return [&text](std::string_view part) { text.append(part); };
  }

  int loud_ = 0;
  int quiet_ = 0;
};

TEST_F(StandardOutputTest, WithoutASinkTheProcessStandardOutputGetsTheText) {
  testing::internal::CaptureStdout();
  // The return value counts the characters after formatting: "level 1\n" is 8 and "points = 80\n"
  // is 12.
  EXPECT_EQ(vq_printf(loud_, "level %d\n", 1), 8);
  EXPECT_EQ(print_standard_output("points = %d\n", 80), 12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "level 1\npoints = 80\n");
}

TEST_F(StandardOutputTest, ASinkTakesEveryPrintUntilItsGuardGoes) {
  std::string outer;
  std::string inner;
  // The capture spans the whole test, so a print that slipped past a sink would show up in the
  // final comparison with "after\n".
  testing::internal::CaptureStdout();
  {
    const ScopedOutputSink take_outer(into(outer));
    EXPECT_EQ(vq_printf(loud_, "no line end, "), 13);
    EXPECT_EQ(vq_printf(quiet_, "silent\n"), 0);
    {
      // The inner guard replaces the outer sink rather than adding to it: this line must be
      // missing from outer.
      const ScopedOutputSink take_inner(into(inner));
      print_standard_output("number of points = %d\n", 80);
    }
    // With the inner guard gone the outer sink is back, and this text continues the unfinished
    // line printed before.
    vlt::toolkit::write_standard_output("then a line\n");
  }
  vq_printf(loud_, "after\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
  EXPECT_EQ(outer, "no line end, then a line\n");
  EXPECT_EQ(inner, "number of points = 80\n");
}

}  // namespace
