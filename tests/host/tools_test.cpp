// The work-unit tools run as programs: vltkey, vltpack and vltunpack.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "host/results_file.h"
#include "host/work_unit_reader.h"
#include "tests/host/signed_units.h"
#include "tests/support/bounded_wait.h"

namespace vlt_test {
namespace {

// What one tool run gave back, filled in by run(). A code of 126 or 127 can come from the child
// body in run() itself, when redirecting the output or starting the program failed.
struct ToolRun {
  int code = kChildNotStarted;
  std::string output;
  std::string errors;
};

// Collects the plain file names of a directory in a set, so tests can compare against an exact
// list whatever order the directory gives them in. A directory that cannot be opened yields an
// empty set instead of an exception, because the error goes into ignored.
std::set<std::string> listing(const std::string& directory) {
  std::set<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Two directories are kept apart on purpose. The key file, the core's log and the packed unit lie
// in the base fixture's directory, reached with path() and unitPath(); inputs, captured tool
// output and unpacked sections lie in scratch_, reached with inputs(). Tests can therefore list
// the first directory and see exactly what vltpack left there.
class ToolsTest : public SignedUnitTest {
 protected:
  void SetUp() override {
    SignedUnitTest::SetUp();
    // A failed assertion returns from SetUp here, before the writes below could use a directory
    // that was not made.
    ASSERT_TRUE(scratch_.ok());
    writeFile(inputs("w.xyz"), coordinates_);
    writeFile(inputs("w.key"), keys_);
    writeFile(inputs("w.prm"), parameters_);
  }

  std::string inputs(const std::string& name) const { return scratch_ / name; }

  // Runs a program in a child with both output streams sent to files, then reads the files back.
  // Each run truncates the same two files, so the result holds only the text of that run; the
  // texts are copied into the ToolRun before the next run replaces them.
  ToolRun run(const char* program, const std::vector<std::string>& arguments) {
    const std::string output = inputs("tool-output.txt"), errors = inputs("tool-errors.txt");
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    ToolRun result;
    result.code = runInChild([&] {
      // execv wants an array of writable char pointers ending in a null pointer. The pointers lead
      // into texts, which must stay unchanged until the call.
      std::vector<char*> argv;
      for (std::string& text : texts) argv.push_back(text.data());
      argv.push_back(nullptr);
      // The files are opened and put in place of descriptors 1 and 2 inside the child, so the test
      // program's own output is not redirected.
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return 126;
      ::execv(program, argv.data());
      // Reached only when execv failed, since a successful call does not return.
      return 127;
    });
    result.output = readFile(output);
    result.errors = readFile(errors);
    return result;
  }

  // A list of option and value pairs, with each value right after its name and --out last.
  // packWith() and the tests that edit the list depend on this layout. The numbers fit together:
  // 0.05 ps is 50 fs, or 25 steps of 2 fs, so 500 steps make exactly 20 frames and no warning is
  // due.
  std::vector<std::string> packArguments(const std::string& out) const {
    return {"--key", path("vltcore.key"), "--xyz", inputs("w.xyz"), "--keys", inputs("w.key"),
            "--prm", inputs("w.prm"), "--steps", "500", "--dt", "2", "--frame-interval", "0.05",
            "--temperature", "300", "--id", "12345678,2a,0,FFFFFFFF", "--out", out};
  }

  // Packs the normal inputs with extra options added at the end. An empty out stands for
  // unitPath(), the place the core's reader is pointed at.
  ToolRun pack(std::vector<std::string> extra = {}, const std::string& out = "") {
    std::vector<std::string> arguments = packArguments(out.empty() ? unitPath() : out);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(VLTPACK_PATH, arguments);
  }

  // Replaces the value of one option of the normal pack arguments.
  ToolRun packWith(const std::string& option, const std::string& value) {
    std::vector<std::string> arguments = packArguments(unitPath());
    // Stops one short of the end because the value is taken from the next element. An option that
    // is not in packArguments() changes nothing, and the normal unit would be packed.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (arguments[i] == option) arguments[i + 1] = value;
    }
    return run(VLTPACK_PATH, arguments);
  }

  // An empty key stands for the fixture's own key file. The out directory is not made by the
  // fixture, so its presence shows that the tool got as far as writing.
  ToolRun unpack(const std::string& results, const std::string& key = "") {
    return run(VLTUNPACK_PATH,
               {"--key", key.empty() ? path("vltcore.key") : key, "--in", results, "--out-dir", inputs("out")});
  }

  // A results file built by hand: the test unit's header made a results header.
  std::string resultsFile(std::uint32_t kind, const std::string& archive, const std::string& log,
                          const std::string& summary, bool compressed) const {
    // The kind, the compression flag and the lengths must be set before the signature is computed,
    // as the signature covers them. It is computed over the plain payload; compression comes last
    // and touches only what follows the header.
    std::string header = UnitBytes{}.header();
    putBE32(header, 0x000, kind);
    putBE32(header, 0x00C, compressed ? 1 : 0);
    // Seven big-endian words from 0x07C on: the archive length is word 1 at 0x080, the log word 5
    // at 0x090 and the summary word 6 at 0x094. They count plain bytes even when the payload is
    // stored compressed.
    const std::size_t lengths[] = {0, archive.size(), 0, 0, 0, log.size(), summary.size()};
    for (std::size_t i = 0; i < 7; ++i) putBE32(header, 0x07C + 4 * i, static_cast<std::uint32_t>(lengths[i]));
    const std::string payload = archive + log + summary;
    header.replace(0x010, 32, signatureOf(key_, header, payload));
    // The four marker bytes are outside what is signed, so they can be set after the signature.
    // The explicit length keeps the three zero bytes, which would otherwise end the string.
    header.replace(0x030, 4, std::string("\x01\0\0\0", 4));
    return header + (compressed ? bzip2(payload, 5) : payload);
  }

  TempDir scratch_;
  // The last byte is dropped because the packed texts are expected to come back with one NUL added
  // to what the input file held.
  std::string coordinates_ = UnitBytes{}.coordinates.substr(0, UnitBytes{}.coordinates.size() - 1);
  // The archive line is indented and in lower case, yet the normal unit must pack without a
  // warning, so this text also checks that such a line counts.
  std::string keys_ = "# run settings\n  archive\nDIGITS 6\n";
  std::string parameters_ = "forcefield  TEST\n";
};

// Two runs must give different keys of the right size, readable and writable by the owner alone.
// The refusals are then checked for their effect on disk as well as for their exit code.
TEST_F(ToolsTest, VltkeyWritesNewKeysAndNeverOverwrites) {
  const std::string first = inputs("first.key"), second = inputs("second.key");
  ASSERT_EQ(run(VLTKEY_PATH, {first}).code, 0);
  ASSERT_EQ(run(VLTKEY_PATH, {second}).code, 0);
  const std::string key = readFile(first);
  EXPECT_EQ(key.size(), vlt::kKeyFileSize);
  EXPECT_NE(key, readFile(second));
  struct stat status {};
  ASSERT_EQ(::stat(first.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // The --demo option must not open a way around the refusal, so it is tried on a path that
  // already holds a key; the bytes are compared afterwards.
  const ToolRun again = run(VLTKEY_PATH, {first, "--demo"});
  EXPECT_NE(again.code, 0);
  EXPECT_NE(again.errors.find("exists"), std::string::npos) << again.errors;
  EXPECT_EQ(readFile(first), key);
  // Exactly one path is expected: none and two are both refused, and with two the first must not
  // have been created before the refusal.
  EXPECT_NE(run(VLTKEY_PATH, {}).code, 0);
  EXPECT_NE(run(VLTKEY_PATH, {inputs("a.key"), inputs("b.key")}).code, 0);
  EXPECT_EQ(listing(scratch_.path()).count("a.key"), 0u);
}

// The option is given once before and once after the path, and both orders must produce the same
// bytes.
TEST_F(ToolsTest, TheDemoKeyIsFixedAndUsable) {
  const std::string first = inputs("demo1.key"), second = inputs("demo2.key");
  const ToolRun made = run(VLTKEY_PATH, {"--demo", first});
  ASSERT_EQ(made.code, 0);
  EXPECT_NE(made.output.find("DEMO"), std::string::npos) << made.output;
  ASSERT_EQ(run(VLTKEY_PATH, {second, "--demo"}).code, 0);
  const std::string demo = readFile(first);
  EXPECT_EQ(demo, readFile(second));
  EXPECT_EQ(demo.size(), vlt::kKeyFileSize);
  const std::string seed = "vltcore demo key - not secret";
  // The demo key is built from SHA-1 digests of the seed followed by a four-byte big-endian
  // counter. Counter 0 gives bytes 0 to 19 and counter 1 gives bytes 20 to 39. The explicit length
  // 4 keeps the zero bytes of the counter.
  EXPECT_EQ(demo.substr(0, 20), sha1Digest(seed + std::string("\0\0\0\0", 4)).substr(0, 20));
  EXPECT_EQ(demo.substr(20, 20), sha1Digest(seed + std::string("\0\0\0\1", 4)).substr(0, 20));
  vlt::SigningKey key{};
  EXPECT_EQ(vlt::DeriveSigningKeyFrom(first, key, nullptr), 0);
}

// Packs with the tool and reads with the core's own reader, so both sides must agree on offsets,
// byte order, units and signature. The raw and the compressed unit must decode to the same texts.
TEST_F(ToolsTest, PackedUnitsReadBackRawAndCompressed) {
  // Texts long enough to shrink when compressed.
  for (int atom = 4; atom < 40; ++atom) coordinates_ += "     4  H     -0.239988    0.926627    0.000000     2     1\n";
  writeFile(inputs("w.xyz"), coordinates_);
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    const ToolRun packed = compressed ? pack({"--compress", "--compress-results"}) : pack();
    ASSERT_EQ(packed.code, 0) << packed.errors;
    EXPECT_EQ(packed.errors, "") << "no warning for this unit";
    // ReadWorkUnit fills the shared state returned by vlt::Host(), which the header check and the
    // comparisons below look at, so it has to succeed first.
    ASSERT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), 0) << coreLog();
    int code = -1;
    EXPECT_EQ(vlt::CheckWorkUnitHeader(&code), 0);

    const vlt::HostState& host = vlt::Host();
    const vlt::WorkUnitFields& fields = host.header.fields;
    EXPECT_EQ(fields.kind, 1000u);
    EXPECT_EQ(fields.format_version, 101u);
    EXPECT_EQ(fields.min_core_version, 243u);
    EXPECT_EQ(fields.compressed, compressed ? 1u : 0u);
    EXPECT_EQ(fields.compression_request, compressed ? 1u : 0u);
    EXPECT_EQ(fields.step_count, 500u);
    EXPECT_EQ(fields.time_step, 2.0f);
    EXPECT_EQ(fields.frame_interval, 0.5f) << "stored in units of 0.1 ps";
    EXPECT_EQ(fields.temperature, 300.0f);
    EXPECT_EQ(host.texts.coordinates, coordinates_ + '\0');
    EXPECT_EQ(host.texts.keys, keys_ + '\0');
    EXPECT_EQ(host.texts.parameters, parameters_ + '\0');
    const std::string identifier(host.header.bytes.begin() + 0x050, host.header.bytes.begin() + 0x060);
    // The four words of --id are hexadecimal and stored least significant byte first: 12345678
    // becomes 78 56 34 12, and 2a becomes 2A 00 00 00.
    EXPECT_EQ(identifier, std::string("\x78\x56\x34\x12\x2A\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 16));
    // Everything after the header is the stored payload, while host.payload holds the plain texts.
    // The two sizes are equal for a raw unit, and the stored one must be smaller for a compressed
    // unit.
    const std::size_t stored = readFile(unitPath()).size() - vlt::kHeaderSize;
    const std::size_t texts = host.payload.size();
    if (compressed) {
      EXPECT_LT(stored, texts);
    } else {
      EXPECT_EQ(stored, texts);
    }
  }
  // An exact list, so a temporary file left behind by the tool would fail the test too.
  EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"logfile_t.txt", "vltcore.key", "wudata_t.dat"}));
}

// Warnings do not stop the packing: the exit code stays 0. With 25 steps to a frame, 510 steps
// make 20.4 frames and 24 steps do not reach the first one. Eighty spaces put ARCHIVE in column
// 81, and ARCHIVE-NOT shows that the whole word has to match.
TEST_F(ToolsTest, VltpackWarnsAboutUnitsThatCannotWorkAsMeant) {
  const struct {
    const char* name;
    std::string keys;
    std::string steps;
    std::vector<std::string> warnings;
  } cases[] = {
      {"no ARCHIVE", "DIGITS 6\nARCHIVE-NOT\n", "500", {"no ARCHIVE line"}},
      {"ARCHIVE past column 80", std::string(80, ' ') + "ARCHIVE\n", "500", {"no ARCHIVE line"}},
      {"steps not a whole number of frames", "ARCHIVE\n", "510", {"not a whole number"}},
      {"less than one frame", "archive\n", "24", {"do not fill one frame interval"}},
      {"both", "VERBOSE\n", "24", {"no ARCHIVE line", "do not fill one frame interval"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(inputs("w.key"), c.keys);
    const ToolRun packed = packWith("--steps", c.steps);
    EXPECT_EQ(packed.code, 0) << packed.errors;
    for (const std::string& warning : c.warnings) {
      EXPECT_NE(packed.errors.find("warning: "), std::string::npos) << packed.errors;
      EXPECT_NE(packed.errors.find(warning), std::string::npos) << packed.errors;
    }
  }
}

// The core takes the frame interval as a rounded number of steps, and vltpack refuses a run whose
// frame count would differ because of that. At 0.055 ps and 2 fs the interval is 27.5 steps, taken
// as 28: 550 / 27.5 is 20 frames, but 550 / 28 gives only 19. At 0.0009 ps it is 0.45 steps, which
// rounds to none. The accepted cases come to whole steps, such as 0.12 ps of 2 fs, which is 60
// steps and 10 frames in 600.
TEST_F(ToolsTest, VltpackRefusesRunsTheCoreWouldCountOtherwise) {
  const struct {
    const char* name;
    std::string steps, time_step, frame_interval;
    std::string refusal;  // empty: packed without a warning
    int code = 1;
  } cases[] = {
      // Intervals that single precision cannot hold are still whole steps.
      {"0.01 ps of 1 fs", "100", "1", "0.01", ""},
      {"0.03 ps of 1 fs", "300", "1", "0.03", ""},
      {"0.06 ps of 2 fs", "300", "2", "0.06", ""},
      {"0.12 ps of 2 fs", "600", "2", "0.12", ""},
      {"an interval of 27.5 steps", "550", "2", "0.055",
       "vltpack: 550 steps of 2 fs with a frame every 0.055 ps make 20 frames, but the core writes 19: it takes the "
       "frame interval as 28 steps; give a frame interval that is a whole number of time steps\n"},
      {"an interval below half a step", "1000", "2", "0.0009",
       "vltpack: 1000 steps of 2 fs with a frame every 0.0009 ps make 2222 frames, but the core writes none: the "
       "frame interval is less than half a time step\n"},
      {"more steps than the engine counts", "2147483648", "2", "0.05",
       "vltpack: --steps must be at most 2147483647: the engine counts the steps of a run in a signed 32-bit "
       "integer\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the unit of the case before, so that the exists() checks speak for this case alone.
    std::filesystem::remove(unitPath());
    std::vector<std::string> arguments = packArguments(unitPath());
    // Three values change at once here, which packWith() cannot do.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (arguments[i] == "--steps") arguments[i + 1] = c.steps;
      if (arguments[i] == "--dt") arguments[i + 1] = c.time_step;
      if (arguments[i] == "--frame-interval") arguments[i + 1] = c.frame_interval;
    }
    const ToolRun packed = run(VLTPACK_PATH, arguments);
    if (c.refusal.empty()) {
      EXPECT_EQ(packed.code, 0) << packed.errors;
      EXPECT_EQ(packed.errors, "");
      EXPECT_TRUE(exists(unitPath()));
    } else {
      EXPECT_EQ(packed.code, c.code);
      // Only the beginning is compared, so the tool may print more after the message.
      EXPECT_TRUE(packed.errors.starts_with(c.refusal)) << packed.errors;
      EXPECT_FALSE(exists(unitPath()));
    }
  }
}

// Each case spoils one option of an otherwise good command line. Every refusal needs a nonzero
// code and some message, and the directory is listed once at the end, after all the runs.
TEST_F(ToolsTest, VltpackRefusesBadInputAndLeavesNothingBehind) {
  // The length is given because the text has a NUL at byte 8: 8 bytes before it and 9 after it
  // make 18.
  writeFile(inputs("nul.key"), std::string("ARCHIVE\n\0DIGITS 6\n", 18));
  writeFile(inputs("short.key"), "too short");
  const struct {
    const char* name;
    std::string option;
    std::string value;
  } cases[] = {
      {"three id words", "--id", "1,2,3"},
      {"five id words", "--id", "1,2,3,4,5"},
      {"empty id word", "--id", "1,,3,4"},
      {"id word of nine digits", "--id", "123456789,2,3,4"},
      {"id word not hexadecimal", "--id", "1,2,3,g"},
      {"negative steps", "--steps", "-1"},
      {"steps with letters", "--steps", "12x"},
      {"steps past 32 bits", "--steps", "4294967296"},
      {"time step zero", "--dt", "0"},
      {"frame interval not a number", "--frame-interval", "fast"},
      {"temperature not finite", "--temperature", "inf"},
      {"missing text", "--xyz", inputs("absent.xyz")},
      {"text with a NUL", "--keys", inputs("nul.key")},
      {"key file too short", "--key", inputs("short.key")},
      {"output directory missing", "--out", path("absent/unit.dat")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun packed = packWith(c.option, c.value);
    EXPECT_NE(packed.code, 0);
    EXPECT_NE(packed.errors, "");
  }
  std::vector<std::string> unknown = packArguments(unitPath());
  unknown.push_back("--fast");
  EXPECT_NE(run(VLTPACK_PATH, unknown).code, 0);
  std::vector<std::string> missing = packArguments(unitPath());
  // Drops the last two elements, which are --out and its value.
  missing.resize(missing.size() - 2);
  EXPECT_NE(run(VLTPACK_PATH, missing).code, 0);
  // Neither a unit nor the absent directory named in the last case may have appeared.
  EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"logfile_t.txt", "vltcore.key"}));
}

// The failing run names the same output path as the good one, so it shows that the old unit is not
// truncated or removed before the new one is complete.
TEST_F(ToolsTest, AFailedPackLeavesAnEarlierUnitAsItWas) {
  ASSERT_EQ(pack().code, 0);
  const std::string earlier = readFile(unitPath());
  EXPECT_NE(packWith("--key", inputs("absent.key")).code, 0);
  EXPECT_EQ(readFile(unitPath()), earlier);
}

// The texts have 1, 7 and 1 bytes, or 12 with a NUL after each, which is too little for
// compression to gain anything. The message has to tell the user to pack without --compress.
TEST_F(ToolsTest, AStreamLongerThanItsTextsIsRefused) {
  writeFile(inputs("w.xyz"), "1");
  writeFile(inputs("w.key"), "ARCHIVE");
  writeFile(inputs("w.prm"), "p");
  const ToolRun packed = pack({"--compress"});
  EXPECT_NE(packed.code, 0);
  EXPECT_NE(packed.errors.find("without --compress"), std::string::npos) << packed.errors;
  EXPECT_FALSE(exists(unitPath()));
}

// The second pass unpacks into the directory left by the first, so an existing output directory
// must be accepted. The printed sizes are those of the plain sections: 9 + 6 bytes for the archive
// and 7 + 32 for the summary.
TEST_F(ToolsTest, VltunpackWritesTheSectionsOfAProvedFile) {
  const std::string archive = "frame 10\natoms\n", log = "the engine log\n";
  const std::string summary = std::string("summary") + std::string(32, '\x01');
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    writeFile(inputs("results.dat"), resultsFile(1100, archive, log, summary, compressed));
    const ToolRun unpacked = unpack(inputs("results.dat"));
    ASSERT_EQ(unpacked.code, 0) << unpacked.errors;
    EXPECT_EQ(readFile(inputs("out/archive.arc")), archive);
    EXPECT_EQ(readFile(inputs("out/log.txt")), log);
    EXPECT_EQ(readFile(inputs("out/summary.bed")), summary);
    EXPECT_NE(unpacked.output.find("kind: 1100"), std::string::npos) << unpacked.output;
    EXPECT_NE(unpacked.output.find("steps: 500"), std::string::npos) << unpacked.output;
    EXPECT_NE(unpacked.output.find("archive: 15 bytes"), std::string::npos) << unpacked.output;
    EXPECT_NE(unpacked.output.find("summary: 39 bytes"), std::string::npos) << unpacked.output;
  }
}

// Here the results file comes from the core instead of resultsFile(), so the tool is checked
// against the real writer. The unit asks for compressed results.
TEST_F(ToolsTest, VltunpackReadsWhatTheCoreWrites) {
  UnitBytes unit;
  unit.compression_request = 1;
  writeUnit(unit);
  // Reading the unit first fills the header that WriteWorkResults builds on; the kind, lengths and
  // log are then set as a finished run would have them.
  ASSERT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), 0);
  vlt::HostState& host = vlt::Host();
  host.header.fields.kind = 1200;
  // Word 5 is the log length and has to agree with the 12 bytes of the log assigned below.
  host.header.fields.section_length = {0, 0, 0, 0, 0, 12, 0};
  const std::string log = "engine says\n";
  host.results.log.assign(log.begin(), log.end());
  ASSERT_EQ(vlt::WriteWorkResults(host.names.results.c_str()), 0) << coreLog();
  const ToolRun unpacked = unpack(host.names.results);
  ASSERT_EQ(unpacked.code, 0) << unpacked.errors;
  EXPECT_NE(unpacked.output.find("kind: 1200"), std::string::npos) << unpacked.output;
  EXPECT_EQ(readFile(inputs("out/log.txt")), log);
  EXPECT_EQ(readFile(inputs("out/archive.arc")), "");
}

// Most cases change a signed file by a byte or a cut. The work unit and kind 1300 are different:
// they are correctly signed with the right key, so the refusal must come from what the file is.
TEST_F(ToolsTest, VltunpackRefusesAnythingButAnUnchangedResultsFile) {
  const std::string good = resultsFile(1100, "archive\n", "log\n", "summary\n", false);
  const std::string packed_unit = UnitBytes{}.file(key_);
  std::string other_key = randomBytes(vlt::kKeyFileSize);
  writeFile(inputs("other.key"), other_key);
  // Takes the bytes by value, so good stays intact for the next case. at() throws for an offset
  // past the end.
  auto flipped = [](std::string bytes, std::size_t at) {
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x20);
    return bytes;
  };
  const struct {
    const char* name;
    std::string file;
    std::string key;
  } cases[] = {
      {"payload byte", flipped(good, vlt::kHeaderSize + 3), ""},
      {"reserved header byte", flipped(good, 0x0A0), ""},
      {"signature byte", flipped(good, 0x015), ""},
      {"step count", flipped(good, 0x067), ""},
      {"one byte more", good + "x", ""},
      {"one byte less", good.substr(0, good.size() - 1), ""},
      {"header only, cut", good.substr(0, 300), ""},
      {"another key", good, inputs("other.key")},
      {"a work unit", packed_unit, ""},
      {"kind 1300", resultsFile(1300, "a", "l", "s", false), ""},
      {"compressed, stream changed", flipped(resultsFile(1100, "archive\n", "log\n", "summary\n", true), 520), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(inputs("results.dat"), c.file);
    const ToolRun unpacked = unpack(inputs("results.dat"), c.key);
    EXPECT_NE(unpacked.code, 0);
    EXPECT_NE(unpacked.errors, "");
    EXPECT_FALSE(exists(inputs("out"))) << "nothing is written";
  }
  // The control for the cases above: the same file passes when nothing is changed. It has to run
  // last, because a success creates the out directory that the loop expects to be absent.
  writeFile(inputs("results.dat"), good);
  EXPECT_EQ(unpack(inputs("results.dat")).code, 0) << "the unchanged file passes";
}

}  // namespace
}  // namespace vlt_test
