// The process's front end, in-process: the command line, the file names it
// gives, the signal handler and the engine's message call-back. Every way
// that ends the process runs as a death test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/command_line.h"
#include "host/core_startup.h"
#include "host/faulty_unit.h"
#include "host/host_state.h"
#include "host/signal_handling.h"

namespace vlt_test {
namespace {

using ::testing::Eq;
using ::testing::ExitedWithCode;

// Compared with Eq against the whole of what the child printed, so the leading blank line, the
// column spaces and the last newline all count.
constexpr char kUsage[] =
    "\nUsage:   vltcore [-mode]\n\n"
    "Mode:       -dir x      Use work files from the directory x\n"
    "            -suffix y   Use the y suffix for work files\n"
    "            -cleanup    Delete all work files with the given suffix\n"
    "            -echo       Echo output to standard output\n"
    "            -nice x     Nice the process to level x\n";

// An argument vector as main() receives it, program name first.
class Arguments {
 public:
  // The strings are put in place first and their addresses taken afterwards. Adding a string later
  // could make texts_ grow and move them, and the pointers would then lead to freed memory.
  Arguments(std::initializer_list<std::string> texts) : texts_{"vltcore"} {
    texts_.insert(texts_.end(), texts);
    for (std::string& text : texts_) pointers_.push_back(text.data());
    // The closing null stands where argv[argc] does in main(). count() leaves it out but includes
    // the program name, so {"-dir", "d"} counts 3 while pointers_ holds 4 entries.
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(texts_.size()); }
  char** values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// Standard output joins standard error, which is what a death test sees;
// what the test program printed before stays out of it.
void joinOutputToErrors() {
  // Text still in the buffer has to go out before the descriptor is switched; flushed later, it
  // would land on standard error and spoil the exact match.
  std::fflush(stdout);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Meant to run inside EXPECT_EXIT, where ParseArguments is expected to end the child. If it
// returned instead, the death test would fail, whatever the value.
int parseSeeingOutput(Arguments arguments) {
  joinOutputToErrors();
  return vlt::ParseArguments(arguments.count(), arguments.values());
}

// The host state belongs to the whole process and ParseArguments writes into it, so it is reset
// before each test and again afterwards; otherwise an echo or a suffix would leak into the next
// test.
class HostFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process may have other threads (the end-to-end tests'); a forked
    // child must not inherit them half-way.
    death_test_style_ = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program anew and runs this one test up to its death
    // statement, so SetUp runs in the child too. TearDown puts the earlier style back for other
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vlt::ResetHostState();
  }
  void TearDown() override {
    vlt::ResetHostState();
    GTEST_FLAG_SET(death_test_style, death_test_style_);
  }

 private:
  std::string death_test_style_;
};

using CommandLineTest = HostFrontTest;

TEST_F(CommandLineTest, NoArgumentPrintsTheVersionAndEnds243) {
  // A count of 1 is the program name alone. The output is not joined here, so this match also
  // shows that the version text goes to standard error itself.
  EXPECT_EXIT(vlt::ParseArguments(1, Arguments({}).values()), ExitedWithCode(243),
              Eq(std::string("Veltrane Client Core Version 2.43\nBuilt April 12, 2002\n")));
}

TEST_F(CommandLineTest, OptionWithoutItsValueEnds115) {
  // A suffix is given first, so the missing suffix cannot be what ends the parse. That case ends
  // with 115 as well, and only the message tells the two apart.
  for (const char* option : {"-dir", "-suffix", "-nice"}) {
    SCOPED_TRACE(option);
    const std::string message = std::string("Error: ") + option + " must be followed by an argument\n";
    EXPECT_EXIT(parseSeeingOutput({"-suffix", "s", option}), ExitedWithCode(115), Eq(message));
  }
}

TEST_F(CommandLineTest, UnknownOptionPrintsUsageAndEnds115) {
  // Near misses of real options: a letter too many, another case, a letter too few, no dash, and
  // an empty word. An option has to match as a whole, so "-dirx" is not read as -dir with the
  // value x.
  for (const char* option : {"-dirx", "-Echo", "-di", "dir", "-suffix2", "-echo-", ""}) {
    SCOPED_TRACE(option);
    EXPECT_EXIT(parseSeeingOutput({"-suffix", "s", option}), ExitedWithCode(115), Eq(std::string(kUsage)));
  }
}

TEST_F(CommandLineTest, MissingSuffixPrintsItsErrorThenUsage) {
  EXPECT_EXIT(parseSeeingOutput({"-dir", "d", "-echo"}), ExitedWithCode(115),
              Eq(std::string("Error: Must provide suffix for core working files\n") + kUsage));
}

// The reason is shown even without the echo: the log is not open yet.
TEST_F(CommandLineTest, OverLongValuesSayWhyAndEndThroughTheShutdown) {
  // The lengths used are one above each limit, 81 against 80 and 17 against 16;
  // LongestValuesAreAccepted covers the limits themselves.
  const std::string shutdown = "\nVeltrane2 Core Shutdown: BAD_ARGUMENTS\n";
  const std::string dir_reason = "Error: the value of -dir is longer than 80 characters\n";
  const std::string suffix_reason = "Error: the value of -suffix is longer than 16 characters\n";
  // With the echo on first, the shutdown's lines follow the reason.
  EXPECT_EXIT(parseSeeingOutput({"-echo", "-dir", std::string(81, 'd'), "-suffix", "s"}), ExitedWithCode(115),
              Eq(dir_reason + shutdown));
  EXPECT_EXIT(parseSeeingOutput({"-echo", "-suffix", std::string(17, 's')}), ExitedWithCode(115),
              Eq(suffix_reason + shutdown));
  // Options take effect from left to right. The parse ends at the long suffix before it reaches
  // -echo, so the shutdown's lines are not shown.
  EXPECT_EXIT(parseSeeingOutput({"-suffix", std::string(17, 's'), "-echo"}), ExitedWithCode(115),
              Eq(suffix_reason));
}

TEST_F(CommandLineTest, LongestValuesAreAccepted) {
  const std::string directory(80, 'd');
  const std::string suffix(16, 's');
  Arguments arguments{"-dir", directory, "-suffix", suffix};
  // 1 is the result for a normal run, 0 the one for -cleanup. The directory is still as given,
  // without a '/' at its end, because that is added by BuildFileNames.
  EXPECT_EQ(vlt::ParseArguments(arguments.count(), arguments.values()), 1);
  EXPECT_EQ(vlt::Host().names.directory, directory);
  EXPECT_EQ(vlt::Host().names.suffix, suffix);
}

TEST_F(CommandLineTest, ValueIsNeverTakenAsAnOption) {
  // The word after -suffix or -dir is taken as its value even when it spells an option. Were
  // "-cleanup" read as one, the result would be 0, and "-echo" would have set the echo.
  Arguments arguments{"-suffix", "-echo", "-dir", "-cleanup"};
  EXPECT_EQ(vlt::ParseArguments(arguments.count(), arguments.values()), 1);
  EXPECT_EQ(vlt::Host().names.suffix, "-echo");
  EXPECT_EQ(vlt::Host().names.directory, "-cleanup");
  EXPECT_FALSE(vlt::Host().echo);
}

TEST_F(CommandLineTest, ModesFlagsAndOverrides) {
  // A repeated option replaces the earlier value, so b wins over a and y over x. The 0 from
  // -cleanup holds although other options follow it.
  Arguments arguments{"-suffix", "a", "-nice", "19", "-cleanup", "-echo", "-suffix", "b", "-dir", "x", "-dir", "y"};
  testing::internal::CaptureStdout();
  const int mode = vlt::ParseArguments(arguments.count(), arguments.values());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mode, 0);
  const vlt::HostState& host = vlt::Host();
  EXPECT_EQ(host.names.suffix, "b");
  EXPECT_EQ(host.names.directory, "y");
  EXPECT_TRUE(host.echo);
  EXPECT_EQ(host.nice_value, 19);
  EXPECT_EQ(host.priority_level, 1);  // -nice changes nothing
}

TEST_F(CommandLineTest, CleanupMessageShowsOnlyAfterAnEcho) {
  Arguments echo_first{"-echo", "-cleanup", "-suffix", "s"};
  testing::internal::CaptureStdout();
  vlt::ParseArguments(echo_first.count(), echo_first.values());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Deleting work files for given suffix...\n");

  // Without this the echo set by the first parse would still be on, and the second would print the
  // message although its own -echo comes too late.
  vlt::ResetHostState();
  Arguments echo_after{"-cleanup", "-echo", "-suffix", "s"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(vlt::ParseArguments(echo_after.count(), echo_after.values()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

using FileNamesTest = HostFrontTest;

TEST_F(FileNamesTest, DirectoryRuleAndNames) {
  struct Case {
    const char* given;
    const char* directory;
  };
  // Only a backslash at the end is turned into '/'; the one inside "x\y" stays. An empty directory
  // stays empty, so the names are then relative to the current directory.
  const Case cases[] = {
      {"a\\", "a/"}, {"a", "a/"}, {"a/", "a/"}, {"", ""}, {"x\\y", "x\\y/"}, {"/", "/"}, {"\\", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    vlt::ResetHostState();
    vlt::HostNames& names = vlt::Host().names;
    names.directory = c.given;
    names.suffix = "s1";
    vlt::BuildFileNames();
    const std::string d = c.directory;
    EXPECT_EQ(names.directory, d);
    EXPECT_EQ(names.base, d + "wudata_s1");
    EXPECT_EQ(names.archive, d + "wudata_s1.arc");
    // The one name here without the suffix: units with different suffixes in the same directory
    // share it.
    EXPECT_EQ(names.display, d + "current.xyz");
    EXPECT_EQ(names.progress, d + "wuinfo_s1.dat");
    EXPECT_EQ(names.results, d + "wuresults_s1.dat");
    vlt::BuildFileNames();  // a second build adds no second '/'
    EXPECT_EQ(names.directory, d);
  }
}

TEST_F(FileNamesTest, NamesAreNeverCut) {
  vlt::HostNames& names = vlt::Host().names;
  names.directory = std::string(80, 'd');
  names.suffix = std::string(16, 's');
  vlt::BuildFileNames();
  // With both values at their limits the base has 80 + 8 + 16 = 104 characters, and each must
  // arrive whole.
  EXPECT_EQ(names.base, std::string(80, 'd') + "/wudata_" + std::string(16, 's'));
  EXPECT_EQ(names.results, std::string(80, 'd') + "/wuresults_" + std::string(16, 's') + ".dat");
  EXPECT_EQ(names.withExtension(".dyn"), names.base + ".dyn");
}

using EngineMessageTest = HostFrontTest;

TEST_F(EngineMessageTest, ShowsAtMost999CharactersOfTheGivenLength) {
  vlt::Host().echo = true;
  const std::string long_text(1500, 'x');
  struct Case {
    const char* name;
    std::string text;
    int length;
    std::string shown;
  };
  // The length given decides, not the end of the string: 6 cuts "MORVIN is Exiting" to "MORVIN". A
  // length of 1500 shows 999 characters and the newline, and zero or a negative length shows the
  // newline alone.
  const Case cases[] = {
      {"whole", "Finished a frame", 16, "Finished a frame\n"},
      {"length bounds the text", "MORVIN is Exiting", 6, "MORVIN\n"},
      {"limit", long_text, 1500, std::string(999, 'x') + "\n"},
      {"exactly the limit", long_text, 999, std::string(999, 'x') + "\n"},
      {"empty", "abc", 0, "\n"},
      {"negative length", "abc", -5, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    vlt::EngineMessage(c.text.data(), c.length);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown);
  }
}

TEST_F(EngineMessageTest, TextWithoutTerminatorIsReadOnlyToItsLength) {
  vlt::Host().echo = true;
  // A call-back that looked for the end of the string would read past these four bytes.
  const char text[4] = {'a', 'b', 'c', 'd'};  // no NUL anywhere
  testing::internal::CaptureStdout();
  vlt::EngineMessage(text, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcd\n");
}

using SignalCallbackTest = HostFrontTest;

// The flag is set when the signal comes and cleared a little later, as
// AddToArc does; the process must wait for it and only then end with 102.
int signalDuringChecksumming() {
  joinOutputToErrors();
  vlt::Host().echo = true;
  vlt::Host().checksumming.store(1);
  // The flag has to be cleared from another thread, since SignalCallback keeps the calling one
  // waiting. With waits of 50 ms and a flag held for 120 ms, the message comes about three times;
  // the pattern accepts one or more, as timing varies.
  std::thread clearer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    vlt::Host().checksumming.store(0);
  });
  // Destroying a thread that is neither joined nor detached ends the program through
  // std::terminate, which would hide a SignalCallback that wrongly returned.
  clearer.detach();
  vlt::SignalCallback(15);
  return 0;
}

TEST_F(SignalCallbackTest, WaitsForChecksummingThenEnds102) {
  EXPECT_EXIT(signalDuringChecksumming(), ExitedWithCode(102),
              ::testing::MatchesRegex("(Got kill during checksumming! Sleeping for 50ms\\.\\.\\.\n)+"
                                      "\nVeltrane2 Core Shutdown: INTERRUPTED\n"));
}

TEST_F(SignalCallbackTest, InterruptWithoutChecksummingEndsAtOnce) {
  EXPECT_EXIT(
      {
        joinOutputToErrors();
        vlt::Host().echo = true;
        vlt::SignalCallback(2);
      },
      ExitedWithCode(102), Eq(std::string("\nVeltrane2 Core Shutdown: INTERRUPTED\n")));
}

TEST_F(SignalCallbackTest, OtherSignalIsLoggedAndIgnored) {
  vlt::Host().echo = true;
  testing::internal::CaptureStdout();
  // This signal must leave the process running, so the test calls the handler directly and not in
  // a child.
  vlt::SignalCallback(10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Received unknown signal from OS (10). Ignoring...");
}

}  // namespace
}  // namespace vlt_test
