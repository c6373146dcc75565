/*
 * Calls mdsave one step at a time on a two-atom engine and checks the files it leaves, what the
 * recording host was told, and the log. A frame falls due when the step is a multiple of the save
 * interval; its number is step / interval, plus an offset for a resumed run. Tests change switches
 * on the shared set-up before stepping, because mdsave works from the engine's state.
 * checkFrameNumbers is tested apart: it refuses a run plan up front, while mdsave stops at the
 * frame itself.
 */
#include "engine/dynamics/frame_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/setup/key_file.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt_test::FatalStop;

// 11 + 49 + 4 = 64 characters, so the tests compare the first 65 of a file to include the newline.
// The text is expected unchanged in later frames too; its final 0001 does not follow the frame
// number.
const std::string kFrameLine = "WU-17:gen-3" + std::string(49, ' ') + "0001";

class FrameOutputTest : public vlt_test::EngineFixture {
 protected:
  // Two atoms, a frame every 50 steps.
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
    vlt::engine::basefile(e(), "run.xyz");
    e().atom_coordinates.count = 2;
    e().atom_identities.name[1].assign("OW");
    e().atom_identities.name[2].assign("HW");
    e().atom_coordinates.x[2] = 0.9572;
    e().title_line.title.assign("water pair");
    e().title_line.length = 10;
    e().frame_texts.frame_line.assign(kFrameLine);
    // One more than the atom count, the value kdeltag gives a plain run.
    e().mutation_ranges.display_lines = 3;
    e().md_run_state.save_interval = 50;
    e().md_run_state.run_steps = 1000;
  }

  // The last two arguments are the same in each call, and no test here checks for them in the
  // output.
  void step(int s) {
    e().md_run_state.current_step = s;
    vlt::engine::mdsave(e(), -10.0, -12.0);
  }
  // Both ends are included. Going through the steps between frames as well shows that mdsave does
  // nothing visible there.
  void steps(int first, int last) {
    for (int s = first; s <= last; ++s) step(s);
  }
};

TEST_F(FrameOutputTest, FramesFollowTheSaveIntervalWithAndWithoutArchive) {
  struct Case {
    int archive;
    std::vector<std::string> arc_names;
    std::vector<std::string> frame_files;
  };
  const std::vector<Case> cases = {
      {1, {"run-0001.arf", "run-0002.arf", "run-0003.arf"}, {"run-0001.arf", "run-0002.arf", "run-0003.arf"}},
      {0, {}, {"run.0001", "run.0002", "run.0003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    // Assigning a new value clears the records while the engine keeps reporting to the same
    // object. Files of the first case stay on disk, which does no harm as the two cases use
    // different names.
    host_ = vlt_test::RecordingHost{};
    e().run_switches.archive = c.archive;
    step(49);
    EXPECT_TRUE(host_.frames.empty());
    EXPECT_TRUE(host_.checksum_names.empty());
    for (const std::string& name : c.frame_files) EXPECT_FALSE(present(name)) << name;

    // Frames fall at 50, 100 and 150. Without an archive the host is still told of each frame, but
    // gets no archive name.
    steps(1, 150);
    EXPECT_EQ(host_.frames, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host_.arc_names, c.arc_names);
    // Each restart file is sealed beside the checkpoint, then takes its place.
    EXPECT_EQ(host_.checksum_names, (std::vector<std::string>{"run.dyn.new", "run.dyn.new", "run.dyn.new"}));
    EXPECT_FALSE(present("run.dyn.new"));
    EXPECT_EQ(read("run.dyn").substr(0, 65), kFrameLine + "\n");
    for (const std::string& name : c.frame_files) EXPECT_TRUE(present(name)) << name;
    EXPECT_FALSE(present("run.0004"));
    EXPECT_FALSE(present("run-0004.arf"));
  }
}

TEST_F(FrameOutputTest, ResumedRunNumbersFramesAfterTheEarlierOnesAndTellsTheHostItsOwnCount) {
  e().run_switches.archive = 1;
  // Step 50 is this run's frame 1, so the file is numbered 7 + 1 = 8 while the host hears 1.
  e().file_names.frame_offset = 7;
  step(50);

  // An assertion that ends the test on failure, because element 0 of the padded names is read
  // below.
  ASSERT_EQ(host_.arc_names, (std::vector<std::string>{"run-0008.arf"}));
  EXPECT_EQ(host_.arc_line_counts, (std::vector<int>{3}));
  EXPECT_EQ(host_.arc_names_padded[0], "run-0008.arf" + std::string(108, ' '));
  EXPECT_EQ(host_.frames, (std::vector<int>{1}));
  EXPECT_EQ(host_.frame_texts, (std::vector<std::string>{"Finished a frame"}));
  // The frame goes to the host after the restart file has been sealed; the
  // host puts the restart file in place once the frame is archived.
  EXPECT_EQ(host_.checksum_names, (std::vector<std::string>{"run.dyn.new"}));
  EXPECT_EQ(host_.restart_commits, 1);
  EXPECT_EQ(read("run-0008.arf").substr(0, 65 + 19), kFrameLine + "\n     2  water pair\n");
  EXPECT_EQ(read("run.dyn").substr(0, 65), kFrameLine + "\n");
}

TEST_F(FrameOutputTest, VelocityFileHoldsEveryAtomInItsLayout) {
  e().integrator_settings.save_velocity = 1;
  e().active_atoms.flag[1] = 1;  // atom 2 is inactive and still written
  e().motion_arrays.velocity[1] = {1.5, -0.25, 0.0};
  e().motion_arrays.velocity[2] = {-12.3456789, 0.000987654321, 1.0e-10};
  step(100);

  // Mantissas lie between 0.1 and 1 and are rounded to six digits: -12.3456789 becomes
  // -0.123457D+02. Unlike the coordinate file, this one starts with the title and has no frame
  // line.
  EXPECT_EQ(read("run.0002v"),
            "     2  water pair\n"
            "     1  OW     0.150000D+01   -0.250000D+00    0.000000D+00\n"
            "     2  HW    -0.123457D+02    0.987654D-03    0.100000D-09\n");
}

TEST_F(FrameOutputTest, NumberedFilesTakeTheNextVersionWhileArchiveFramesAreReplaced) {
  write("run.0003", "earlier coordinates\n");
  write("run.0003v", "earlier velocities\n");
  e().integrator_settings.save_velocity = 1;
  step(150);
  EXPECT_EQ(read("run.0003"), "earlier coordinates\n");
  EXPECT_EQ(read("run.0003v"), "earlier velocities\n");
  EXPECT_EQ(read("run.0003_2").substr(0, 65), kFrameLine + "\n");
  EXPECT_EQ(read("run.0003v_2").substr(0, 19), "     2  water pair\n");

  // Longer than a two-atom frame, so an overwrite that did not truncate would leave an x behind.
  write("run-0004.arf", std::string(5000, 'x'));
  e().run_switches.archive = 1;
  step(200);
  EXPECT_EQ(read("run-0004.arf").substr(0, 65), kFrameLine + "\n");
  EXPECT_EQ(read("run-0004.arf").find('x'), std::string::npos);
}

TEST_F(FrameOutputTest, StopRequestEndsTheRunAtTheNextFrameAfterItIsArchived) {
  e().run_switches.archive = 1;
  step(50);
  write("run.end", "");
  // The request already exists during these steps but has no effect until the next frame is due,
  // so frame 2 is complete before the stop.
  steps(51, 99);
  EXPECT_EQ(host_.frames, (std::vector<int>{1}));

  EXPECT_THROW(step(100), FatalStop);
  EXPECT_EQ(host_.arc_names, (std::vector<std::string>{"run-0001.arf", "run-0002.arf"}));
  EXPECT_EQ(host_.frames, (std::vector<int>{1, 2}));
  EXPECT_EQ(host_.faulty_reports, 1);
  EXPECT_TRUE(log().starts_with("\n Molecular Dynamics run Terminating due to User Request\n"));
}

// Four digits is a minimum width only; the limit of 9999 is enforced by checkFrameNumbers and
// mdsave.
TEST_F(FrameOutputTest, NumeralIsZeroPaddedToFourDigitsAndGrowsBeyond) {
  EXPECT_EQ(vlt::engine::frameNumeral(8), "0008");
  EXPECT_EQ(vlt::engine::frameNumeral(9999), "9999");
  EXPECT_EQ(vlt::engine::frameNumeral(12345), "12345");
}

TEST_F(FrameOutputTest, SetUpRefusesRunsWhoseFramesOutgrowTheFrameLine) {
  struct Case {
    int steps;
    int interval;
    int offset;
    bool accepted;
  };
  // The last frame is steps / interval, rounded down, plus the offset: 499999 / 50 gives 9999, and
  // 100 / 50 + 9998 gives 10000. The refused cases all reach exactly 10000, so one message fits
  // them.
  const std::vector<Case> cases = {
      {499999, 50, 0, true},   // frame 9999
      {500000, 50, 0, false},  // frame 10000
      {100, 50, 9997, true},  {100, 50, 9998, false}, {0, 1, 9999, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps + c.offset);
    // A new engine and log for each case let the message be looked for at the very start of the
    // log.
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    e().md_run_state.run_steps = c.steps;
    e().md_run_state.save_interval = c.interval;
    e().file_names.frame_offset = c.offset;
    if (c.accepted) {
      EXPECT_NO_THROW(vlt::engine::checkFrameNumbers(e()));
    } else {
      EXPECT_THROW(vlt::engine::checkFrameNumbers(e()), FatalStop);
      EXPECT_TRUE(log().starts_with("\n MDSAVE  --  Frame Number 10000 Exceeds the Four-Digit Limit of 9999\n"));
    }
  }
}

TEST_F(FrameOutputTest, SaveIntervalOfNoStepsIsRefused) {
  e().md_run_state.save_interval = 0;
  EXPECT_THROW(vlt::engine::checkFrameNumbers(e()), FatalStop);
  EXPECT_TRUE(
      log().starts_with("\n MDSAVE  --  Frame Interval is Shorter than Half a Time Step; No Frame can be Saved\n"));
}

TEST_F(FrameOutputTest, FrameBeyondTheFrameLineIsNeverWritten) {
  e().run_switches.archive = 1;
  // The first frame would be 10000. checkFrameNumbers is not called, so this shows that mdsave
  // checks for itself, and does so before the restart file is written.
  e().file_names.frame_offset = 9999;
  EXPECT_THROW(step(50), FatalStop);
  EXPECT_TRUE(host_.arc_names.empty());
  EXPECT_TRUE(host_.frames.empty());
  EXPECT_TRUE(host_.checksum_names.empty());
  EXPECT_FALSE(present("run.dyn"));
  EXPECT_NE(log().find(" MDSAVE  --  Frame Number 10000 Exceeds the Four-Digit Limit of 9999"), std::string::npos);
}

}  // namespace

namespace {

// A frame file that cannot be written never reaches the host, and the
// checkpoint stays at the last whole frame: a directory of the frame file's
// name makes the open fail. The stop is a file error, not a faulty unit.
TEST_F(FrameOutputTest, FrameThatCannotBeWrittenStopsTheRunBeforeTheHostSeesIt) {
  e().run_switches.archive = 1;
  step(50);
  // The whole text is kept, since the frame line is the same in each restart file and could not
  // tell frame 1 from frame 2.
  const std::string checkpoint = read("run.dyn");
  e().atom_coordinates.x[1] = 5.0;  // frame 2's restart would differ
  std::filesystem::create_directory(path("run-0002.arf"));
  EXPECT_THROW(step(100), vlt_test::FileErrorStop);
  EXPECT_EQ(host_.arc_names, (std::vector<std::string>{"run-0001.arf"}));
  EXPECT_EQ(host_.frames, (std::vector<int>{1}));
  EXPECT_EQ(host_.faulty_reports, 0);
  EXPECT_EQ(read("run.dyn"), checkpoint);
  EXPECT_NE(log().find(" MDSAVE  --  Error Writing the File run-0002.arf"), std::string::npos) << log();
}

}  // namespace
