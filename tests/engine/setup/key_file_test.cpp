/*
 * Checks how basefile splits a file name into base name and directory, finds the key file that
 * goes with it and acts on the lines it loads. The log is opened in SetUp because echoed lines and
 * the message for an oversized file are written during the call itself. Most tests go through
 * loadKeys, which rewrites run.key and calls basefile again on the same engine, so they also rely
 * on each call replacing the lines and switches of the one before.
 */
#include "engine/setup/key_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt_test::FatalStop;

const std::string kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

class KeyFileTest : public vlt_test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    openLog();
  }
  // Key lines are numbered from 1.
  std::string line(int i) { return e().key_lines.lines[static_cast<std::size_t>(i)].str(); }
  void loadKeys(const std::string& content) {
    write("run.key", content);
    vlt::engine::basefile(e(), "run.xyz");
  }
};

TEST_F(KeyFileTest, BaseNameAndDirectoryComeFromTheName) {
  struct Case {
    const char* name;
    const char* base;
    const char* directory;
  };
  // The extension is cut at the last dot, unless a directory mark follows it, as in data.v2/run.
  // The directory then runs through the last slash, backslash, colon or dot left in the base name.
  // So my.file.xyz has the base my.file and, through its remaining dot, the directory "my.".
  for (const Case& c : {Case{"/w/d/wudata_01.xyz", "/w/d/wudata_01", "/w/d/"}, Case{"my.file.xyz", "my.file", "my."},
                        Case{"plain", "plain", ""}, Case{"data.v2/run", "data.v2/run", "data.v2/"},
                        Case{"run.", "run", ""}, Case{"C:run.xyz", "C:run", "C:"}, Case{"a\\b.xyz", "a\\b", "a\\"},
                        Case{"  ", "", ""}}) {
    vlt::engine::basefile(e(), c.name);
    EXPECT_EQ(e().file_names.base(), c.base) << c.name;
    EXPECT_EQ(e().file_names.directory(), c.directory) << c.name;
    // For a name of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, which gives the
    // empty string wanted.
    EXPECT_EQ(e().file_names.name.trimmed(), std::string(c.name).substr(0, std::string(c.name).find_last_not_of(' ') + 1));
  }
}

// A key file named after the base wins over morvin.key in the same directory. The steps build on
// each other: job/run.key is added while job/morvin.key still exists, and the last call finds
// neither file and must leave no lines from the call before.
TEST_F(KeyFileTest, KeyFileIsTheBaseNameFirstThenTheDirectorysDefault) {
  std::filesystem::create_directory(path("job"));
  write("job/morvin.key", "VERBOSE\n");
  vlt::engine::basefile(e(), "job/run.xyz");
  ASSERT_EQ(e().key_lines.count, 1);
  EXPECT_EQ(line(1), "VERBOSE");

  write("job/run.key", "ARCHIVE\nDEBUG\n");
  vlt::engine::basefile(e(), "job/run.xyz");
  ASSERT_EQ(e().key_lines.count, 2);
  EXPECT_EQ(line(1), "ARCHIVE");

  write("morvin.key", "BINARY\n");
  vlt::engine::basefile(e(), "other.xyz");
  ASSERT_EQ(e().key_lines.count, 1);
  EXPECT_EQ(line(1), "BINARY");

  std::filesystem::remove(path("morvin.key"));
  vlt::engine::basefile(e(), "other.xyz");
  EXPECT_EQ(e().key_lines.count, 0);
  EXPECT_EQ(log(), "");
}

TEST_F(KeyFileTest, BlankRecordsAreDroppedAndLongLinesCut) {
  // Lines are 120 characters wide: one of exactly 120 is kept whole (its
  // last character too), one of 130 loses the 10 beyond.
  const std::string full_line = "PARAMETERS " + std::string(99, 'p') + "0123456789";
  const std::string long_line = "ECHO " + std::string(105, 'e') + "0123456789ABCDEFGHIJ";
  ASSERT_EQ(full_line.size(), 120u);
  ASSERT_EQ(long_line.size(), 130u);
  loadKeys("\nVERBOSE\n   \n\t\n" + full_line + "\n\n" + long_line + "\n  DIGITS 8\n");
  ASSERT_EQ(e().key_lines.count, 4);
  EXPECT_EQ(line(1), "VERBOSE");
  EXPECT_EQ(e().key_lines.lines[2].view(), full_line);
  EXPECT_EQ(e().key_lines.lines[3].view(), long_line.substr(0, 120));
  EXPECT_EQ(line(4), "  DIGITS 8");
  // The echoed line ends where the key line does.
  EXPECT_EQ(log(), "\n" + long_line.substr(4, 116) + "\n");
}

TEST_F(KeyFileTest, At3999LinesTheKeyFileFitsAnd4000StopTheRun) {
  std::string keys;
  // The blank record after each keyword doubles the records in the file, but blanks take no slot
  // and the count stays at 3999.
  for (int i = 1; i <= 3999; ++i) keys += "KEY" + std::to_string(i) + "\n\n";
  loadKeys(keys);
  ASSERT_EQ(e().key_lines.count, 3999);
  EXPECT_EQ(line(3999), "KEY3999");

  write("run.key", keys + "LAST\n");
  EXPECT_THROW(vlt::engine::basefile(e(), "run.xyz"), FatalStop);
  // The line that reaches the limit is stored before the run stops, so it can still be read here.
  EXPECT_EQ(e().key_lines.count, 4000);
  EXPECT_EQ(line(4000), "LAST");
  EXPECT_EQ(log(), "\n GETKEY  --  Keyfile Too Large; Increase MAXKEY\n" + kFatalEnd);
}

TEST_F(KeyFileTest, EchoLinesGoToTheLog) {
  loadKeys("VERBOSE\nECHO\nECHO Hello\nECHOX not echoed\n  echo   lower case   \nDIGITS 7\n");
  // One blank line comes before the first echo. A bare ECHO then adds an empty line, and the
  // others give the text after the keyword with its leading blanks kept and its trailing blanks
  // dropped. ECHOX is another word and is ignored.
  EXPECT_EQ(log(), "\n\n Hello\n   lower case\n");
}

TEST_F(KeyFileTest, WithoutEchoLinesNothingIsLogged) {
  loadKeys("VERBOSE\nECHOES\n");
  EXPECT_EQ(log(), "");
}

TEST_F(KeyFileTest, RunControlKeywords) {
  struct Case {
    const char* keys;
    int digits, verbose, debug, exit_pause, archive, binary, noversion, overwrite, save_cycle;
  };
  // The last readable value wins: 8 then 6 gives 6, while x after 8 leaves 8. A number such as 7.5
  // is not accepted and the default 4 remains. DEBUG also turns on verbose, and keywords must
  // match as whole words. NOVERSION and OVERWRITE have no effect from a key file.
  const std::vector<Case> cases = {
      {"", 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DIGITS 8\nVERBOSE\nDIGITS 6\n", 6, 1, 0, 0, 0, 0, 0, 0, 0},
      {"Digits 9\n", 9, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DIGITS 8\nDIGITS x\n", 8, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DIGITS 7.5\n", 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DIGITS\n", 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"DIGITSX 9\nDIGIT 8\n", 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"  debug\n", 4, 1, 1, 0, 0, 0, 0, 0, 0},
      {"EXIT-PAUSE\narchive\nBINARY\nSAVE-CYCLE\n", 4, 0, 0, 1, 1, 1, 0, 0, 1},
      {"NOVERSION\nOVERWRITE\nARCHIVES\nVERBOSELY\n", 4, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto& s = e();
    // The rows share one engine. Setting these switches to 1 first shows that loading a key file
    // clears them, and the row before leaves values behind that must go back to their defaults.
    s.output_switches.abort = 1;
    s.run_switches.noversion = s.run_switches.overwrite = 1;
    loadKeys(c.keys);
    const auto& o = s.output_switches;
    const auto& r = s.run_switches;
    EXPECT_EQ(o.digits, c.digits) << c.keys;
    EXPECT_EQ(o.verbose, c.verbose) << c.keys;
    EXPECT_EQ(o.debug, c.debug) << c.keys;
    EXPECT_EQ(o.exit_pause, c.exit_pause) << c.keys;
    EXPECT_EQ(o.abort, 0) << c.keys;
    EXPECT_EQ(r.archive, c.archive) << c.keys;
    EXPECT_EQ(r.binary, c.binary) << c.keys;
    EXPECT_EQ(r.noversion, c.noversion) << c.keys;
    EXPECT_EQ(r.overwrite, c.overwrite) << c.keys;
    EXPECT_EQ(r.save_cycle, c.save_cycle) << c.keys;
  }
}

}  // namespace
