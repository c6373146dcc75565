// Every way the core ends short of a finished unit: its exit code, what it
// wrote to the core log (or that it wrote none), and what it left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/signing_key.h"
#include "host/work_unit_header.h"
#include "host/work_unit_signature.h"
#include "tests/host/core_process.h"

namespace vlt_test {
namespace {

using Step = std::function<void(CoreTest&)>;
using Arguments = std::function<std::vector<std::string>(const CoreTest&)>;

// The default for a row's arguments. They are a function and not a list because the table is built
// before a test exists, while the directory and suffix belong to the running test.
std::vector<std::string> normal(const CoreTest& test) { return test.normalArguments(); }

// The option goes after the normal arguments, so those have been read when the core reaches it. It
// is captured by value because the returned function outlives this call.
Arguments normalAnd(std::string option) {
  return [option](const CoreTest& test) {
    std::vector<std::string> arguments = test.normalArguments();
    arguments.push_back(option);
    return arguments;
  };
}

// A row names only what differs from a plain run. Designated initializers must follow the order of
// these fields, so moving one means reordering the rows that use it.
struct ExitCase {
  const char* name;
  Step prepare = {};
  Arguments arguments = normal;
  int code = 0;
  // An empty list is a claim of its own: the log file must not exist. not_in_log is looked at only
  // when this list has entries.
  std::vector<std::string> log = {};  // in order, the last one ends the log; empty: no log at all
  std::vector<std::string> not_in_log = {};
  // Left empty it accepts any output, since an empty text is found in every string.
  std::string output = {};  // a part of standard output
  std::string errors = {};  // all of standard error, when not empty
  Step check = {};
};

// GoogleTest uses this to show the parameter when a test fails; without it the row would be
// printed as raw bytes.
void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.name; }

class CoreExitTest : public CoreTest, public ::testing::WithParamInterface<ExitCase> {};

// ASSERT_TRUE needs a function returning void and leaves only this one. EndsWithItsCodeAndLog
// notices the failure through HasFatalFailure and does not start the core.
void packWith(CoreTest& test, UnitSpec spec) { ASSERT_TRUE(test.pack(spec)); }

// The key text steers the run. Rows leave out ARCHIVE to make the archive check fail, or add a
// DOUBLE- line that makes the engine double stop, send a signal or run out of memory.
Step packed(std::string keys = "ARCHIVE\n") {
  return [keys](CoreTest& test) {
    UnitSpec spec;
    spec.keys = keys;
    packWith(test, spec);
  };
}

// Changes header fields of the packed (raw) unit and signs it again.
Step resigned(std::function<void(vlt::WorkUnitFields&)> change) {
  // A header changed without a new signature would end with 117 at the signature check, as the
  // tampered rows do. Signing again lets the core get as far as the changed field and end with
  // that field's own code.
  return [change](CoreTest& test) {
    packWith(test, UnitSpec{});
    const std::string unit = readFile(test.unitPath());
    vlt::WorkUnitHeader header;
    std::copy_n(unit.begin(), vlt::kHeaderSize, header.bytes.begin());
    // Decoding first fills the fields from the packed unit, so those that the row does not change
    // are encoded back with their packed values.
    vlt::DecodeHeaderFields(header);
    change(header.fields);
    vlt::EncodeHeaderFields(header);
    vlt::SigningKey key{};
    // The key comes from the test's own key file, the one the core reads as well, so the new
    // signature is accepted.
    ASSERT_EQ(vlt::DeriveSigningKeyFrom(test.key_, key, nullptr), 0);
    // The payload is everything after the header and is only viewed here, so unit has to stay
    // alive and unchanged until the signature is computed.
    const std::span<const std::uint8_t> payload(reinterpret_cast<const std::uint8_t*>(unit.data()) + vlt::kHeaderSize,
                                                unit.size() - vlt::kHeaderSize);
    const std::span<const std::uint8_t> sections[] = {payload};
    HashDigest digest{};
    ASSERT_EQ(vlt::ComputeSignature(digest, header, sections, key), vlt::SignatureStatus::ok);
    // The signature is computed over the header as encoded above, so it goes into the bytes last.
    // Encoding a field after this point would leave a signature that no longer fits.
    std::copy_n(digest.bytes, sizeof digest.bytes, header.bytes.begin() + vlt::header_offset::signature);
    writeFile(test.unitPath(), std::string(header.bytes.begin(), header.bytes.end()) + unit.substr(vlt::kHeaderSize));
  };
}

// Runs second on what first left behind, such as cutting a byte from the unit just packed.
Step then(Step first, Step second) {
  return [first, second](CoreTest& test) {
    first(test);
    second(test);
  };
}

// Compares the complete listing, so a file left over fails the test just as a missing one does.
void expectFiles(const CoreTest& test, const std::set<std::string>& names) {
  EXPECT_EQ(directoryListing(test.work_.path()), names);
}

// A results file of a faulty unit, with the engine log as its only section.
void expectFaultyResults(CoreTest& test, const std::string& log_ending) {
  const std::string results = readFile(test.resultsPath());
  // The loads below read at fixed offsets inside the first 512 bytes, so a shorter file has to
  // stop the check here.
  ASSERT_GE(results.size(), 512u);
  EXPECT_EQ(loadBE32(results, 0x000), 1200u);
  // These header words must be zero for a faulty unit. 0x090 is left out of the list because it
  // holds the length of the log, which is compared below once the file is unpacked.
  for (std::size_t offset : {0x074, 0x078, 0x07C, 0x080, 0x084, 0x088, 0x08C, 0x094}) {
    EXPECT_EQ(loadBE32(results, offset), 0u) << std::hex << offset;
  }
  const UnpackedResults unpacked = test.unpack(test.resultsPath());
  ASSERT_EQ(unpacked.code, 0);
  EXPECT_EQ(unpacked.archive, "");
  EXPECT_EQ(unpacked.summary, "");
  EXPECT_EQ(loadBE32(results, 0x090), unpacked.log.size());
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // log begins with the engine's heading.
  EXPECT_EQ(unpacked.log.rfind("\n MORVIN -- scripted engine double", 0), 0u) << unpacked.log;
  EXPECT_TRUE(unpacked.log.ends_with(log_ending)) << unpacked.log;
}

constexpr const char* kBanner = "Veltrane Client Core Version 2.43 (April 12, 2002)\n\n";
// In the rows that end with 117 this line comes after the one that gives the cause, so both are
// listed, in that order.
constexpr const char* kUnreadable = "Error: Could not open work file\n";
constexpr const char* kBadSignature = "- Error: Bad work unit. Digital signatures don't match\n";
constexpr const char* kNoKey = "- Error: Could not initialize secret key.\n";
// Logged for units whose signature holds but whose kind or version the core does not take. The
// exit code tells the two apart: 111 for the kind, 110 for a version.
constexpr const char* kInvalid = "Error: Work unit read from disk is invalid\n";
constexpr const char* kUsage =
    "\nUsage:   vltcore [-mode]\n\n"
    "Mode:       -dir x      Use work files from the directory x\n"
    "            -suffix y   Use the y suffix for work files\n"
    "            -cleanup    Delete all work files with the given suffix\n"
    "            -echo       Echo output to standard output\n"
    "            -nice x     Nice the process to level x\n";
// The end of the engine's own log after a fatal stop and also after a stop request, where the line
// about the user's request comes before it.
constexpr const char* kFatalEnd = "\n MORVIN is Unable to Continue; Terminating the Current Calculation\n\n";

// The newline is left to the caller's word, so that the last text of a row reaches to the very end
// of the log.
std::string shutdownLine(const char* word) { return std::string("\nVeltrane2 Core Shutdown: ") + word; }

// Each row is one run of the core in its own test. The name becomes part of the test's name, so it
// must be unique and consist of letters, digits and underscores.
const ExitCase kCases[] = {
    {.name = "NoArgument",
     .arguments = [](const CoreTest&) { return std::vector<std::string>{}; },
     .code = 243,
     .errors = "Veltrane Client Core Version 2.43\nBuilt April 12, 2002\n"},
    {.name = "DirWithoutValue",
     .arguments = [](const CoreTest& t) { return std::vector<std::string>{"-suffix", t.suffix_, "-dir"}; },
     .code = 115,
     .output = "Error: -dir must be followed by an argument\n"},
    {.name = "SuffixWithoutValue",
     .arguments = [](const CoreTest& t) { return std::vector<std::string>{"-dir", t.directory_, "-suffix"}; },
     .code = 115,
     .output = "Error: -suffix must be followed by an argument\n"},
    {.name = "UnknownOption", .arguments = normalAnd("-Echo"), .code = 115, .output = kUsage},
    {.name = "NoSuffix",
     .arguments = [](const CoreTest& t) { return std::vector<std::string>{"-dir", t.directory_}; },
     .code = 115,
     .output = std::string("Error: Must provide suffix for core working files\n") + kUsage},
    // Too long a value ends before the log is open: the reason goes to the
    // output, the shutdown's lines only to the echo.
    {.name = "DirOf81Characters",
     .arguments =
         [](const CoreTest& t) {
           return std::vector<std::string>{"-echo", "-dir", std::string(81, 'd'), "-suffix", t.suffix_};
         },
     .code = 115,
     .output = "Error: the value of -dir is longer than 80 characters\n" + shutdownLine("BAD_ARGUMENTS\n")},
    {.name = "SuffixOf17Characters",
     .arguments =
         [](const CoreTest& t) {
           return std::vector<std::string>{"-dir", t.directory_, "-suffix", std::string(17, 's')};
         },
     .code = 115,
     .output = "Error: the value of -suffix is longer than 16 characters\n"},
    {.name = "DirOf80Characters",
     .prepare =
         [](CoreTest& t) {
           // Fills the path up to exactly 80 characters, one of them the separator: a work path of
           // 30 takes 49 d's, as 30 + 1 + 49 = 80. The work path may therefore have at most 78
           // characters. Ending with 116 rather than 115 shows that the length was accepted and
           // only the unit is missing.
           t.directory_ = t.work_ / std::string(80 - t.work_.path().size() - 1, 'd');
           std::filesystem::create_directory(t.directory_);
         },
     .code = 116,
     .log = {kBanner, "Proj: {base}\n", shutdownLine("MISSING_WORK_FILES\n")}},
    {.name = "SuffixOf16Characters",
     .prepare = [](CoreTest& t) { t.suffix_ = std::string(16, 's'); },
     .code = 116,
     .log = {kBanner, "Proj: {base}\n", shutdownLine("MISSING_WORK_FILES\n")}},
    {.name = "NoWorkUnit", .code = 116, .log = {kBanner, "Proj: {base}\n", shutdownLine("MISSING_WORK_FILES\n")}},
    {.name = "TruncatedPayload",
     .prepare = then(packed(),
                     [](CoreTest& t) {
                       const std::string unit = readFile(t.unitPath());
                       // One byte less is enough. The length is compared before the signature,
                       // which is why the row also demands that the signature error is absent.
                       writeFile(t.unitPath(), unit.substr(0, unit.size() - 1));
                     }),
     .code = 117,
     .log = {"- Fatal: Work unit is cut short: ", " bytes after its header, ", " expected\n", kUnreadable,
             shutdownLine("FILE_IO_ERROR\n")},
     .not_in_log = {kBadSignature}},
    {.name = "TruncatedCompressedPayload",
     .prepare =
         [](CoreTest& t) {
           UnitSpec spec;
           spec.compress = true;
           packWith(t, spec);
           const std::string unit = readFile(t.unitPath());
           // A compressed unit that is cut short is reported by the decompression and not by the
           // count of bytes, hence the different message for the same exit code.
           writeFile(t.unitPath(), unit.substr(0, unit.size() - 8));
         },
     .code = 117,
     .log = {"- Fatal: Could not decompress work unit data.\n", kUnreadable, shutdownLine("FILE_IO_ERROR\n")}},
    {.name = "TamperedTextByte",
     .prepare = then(packed(), [](CoreTest& t) { flipByte(t.unitPath(), 512 + 20); }),
     .code = 117,
     .log = {kBadSignature, kUnreadable, shutdownLine("FILE_IO_ERROR\n")}},
    {.name = "TamperedReservedByte",
     .prepare = then(packed(), [](CoreTest& t) { flipByte(t.unitPath(), 0x1F0); }),
     .code = 117,
     .log = {kBadSignature, kUnreadable, shutdownLine("FILE_IO_ERROR\n")}},
    {.name = "WrongKeyFile",
     .prepare = then(packed(), [](CoreTest& t) { writeRandomBytes(t.key_, kKeyFileBytes); }),
     .code = 117,
     .log = {kBadSignature, kUnreadable, shutdownLine("FILE_IO_ERROR\n")}},
    {.name = "MissingKeyFile",
     .prepare = then(packed(), [](CoreTest& t) { std::filesystem::remove(t.key_); }),
     .code = 117,
     .log = {kNoKey, kUnreadable, shutdownLine("FILE_IO_ERROR\n")},
     .check =
         [](CoreTest& t) {
           // The path of the key file is known only while the test runs, and withBase fills in
           // nothing but {base}, so this text is checked here and not in the row's log.
           EXPECT_TRUE(appearInOrder(t.coreLog(), {kNoKey, "- Key file tried: " + t.key_ + " (it must exist"}));
         }},
    {.name = "ShortKeyFile",
     .prepare = then(packed(),
                     [](CoreTest& t) { writeFile(t.key_, readFile(t.key_).substr(0, kKeyFileBytes - 1)); }),
     .code = 117,
     .log = {kNoKey, kUnreadable, shutdownLine("FILE_IO_ERROR\n")}},
    {.name = "ResultsFileAsUnit",
     .prepare = resigned([](vlt::WorkUnitFields& f) { f.kind = 1100; }),
     .code = 111,
     .log = {kInvalid, shutdownLine("BAD_FILE_FORMAT\n")}},
    {.name = "NeedsNewerCore",
     .prepare = resigned([](vlt::WorkUnitFields& f) { f.min_core_version = 244; }),
     .code = 110,
     .log = {kInvalid, shutdownLine("CORE_OUTDATED\n")}},
    {.name = "OtherFormatVersion",
     .prepare = resigned([](vlt::WorkUnitFields& f) {
       f.format_version = 100;
       // Lowered so that the needed core version cannot be the cause: both checks end with 110 and
       // the same lines, and only the format version should be at fault here.
       f.min_core_version = 1;
     }),
     .code = 110,
     .log = {kInvalid, shutdownLine("CORE_OUTDATED\n")}},
    {.name = "LessThanOneFrame",
     .prepare =
         [](CoreTest& t) {
           UnitSpec spec;
           // A valid, signed unit whose only trouble is its step count. The run ends after the
           // banner, and the absent PROJECT= shows that it does not get further.
           spec.steps = 24;
           packWith(t, spec);
         },
     .code = 111,
     .log = {kBanner, shutdownLine("BAD_FILE_FORMAT\n")},
     .not_in_log = {"PROJECT="}},
    {.name = "MoreStepsThanTheEngineCounts",
     // vltpack refuses these, so the unit is signed again after packing.
     .prepare = resigned([](vlt::WorkUnitFields& f) { f.step_count = 2147483648u; }),
     .code = 111,
     .log = {kBanner,
             "Error: Work unit's step count is more than the engine can run (nsteps: 2147483648, at most "
             "2147483647)\n",
             shutdownLine("BAD_FILE_FORMAT\n")},
     .not_in_log = {"PROJECT="},
     .check = [](CoreTest& t) { EXPECT_TRUE(exists(t.unitPath())); }},
    {.name = "NoArchiveKeyword",
     // With numbered frames of an earlier try, versions included.
     .prepare = then(packed(""),
                     [](CoreTest& t) {
                       // None of these is in the listing expected below, so the failed run has to
                       // remove the numbered files of the earlier try together with its own.
                       for (const char* leftover : {".0003", ".0003_2", ".0003v", ".0003v_2", "-0004.arf", ".err_2"}) {
                         writeFile(t.base() + leftover, "left over\n");
                       }
                     }),
     .code = 112,
     .log = {"Finished a frame (20)\n", "\nFinished Work Unit:\n",
             "VerifyARCFile: Couldn't open ARC file for verification\n",
             "Error: ARC file integrity could not be confirmed. Exiting\n", shutdownLine("BAD_FRAME_CHECKSUM\n")},
     .not_in_log = {"Leaving Run"},
     .check =
         [](CoreTest& t) {
           // The unit stays for the next try, and nothing of this one.
           expectFiles(t, {"current.xyz", "logfile_t1.txt", "wudata_t1.dat", "wudata_t1.log", "wuinfo_t1.dat",
                           "wulock_t1.lck"});
         }},
    {.name = "EngineFatalStop",
     .prepare = packed("ARCHIVE\nDOUBLE-FATAL\n"),
     .code = 114,
     .log = {"MORVIN (scripted engine double)\n", "\nReceived faulty work unit. Notifying server\n",
             "logfile size: ", shutdownLine("BAD_WORK_UNIT\n")},
     .not_in_log = {"Finished a frame"},
     .check =
         [](CoreTest& t) {
           // A faulty unit is given up, not kept for another try: wudata_t1.dat is gone from the
           // listing and the results file has taken its place. After an interrupt it is the other
           // way round.
           expectFaultyResults(t, kFatalEnd);
           expectFiles(t, {"current.xyz", "logfile_t1.txt", "wulock_t1.lck", "wuresults_t1.dat"});
         }},
    {.name = "StopRequest",
     .prepare = then(packed(), [](CoreTest& t) { writeFile(t.base() + ".end", ""); }),
     .code = 114,
     .log = {"Finished a frame (1)\n", "\nReceived faulty work unit. Notifying server\n",
             shutdownLine("BAD_WORK_UNIT\n")},
     .not_in_log = {"Finished a frame (2)"},
     .check =
         [](CoreTest& t) {
           // The line about the user's request must stand directly before the fatal ending, since
           // the two are compared as one text.
           expectFaultyResults(t, std::string("\n Molecular Dynamics run Terminating due to User Request\n") +
                                      kFatalEnd);
           // The stop request went with the unit it stopped.
           expectFiles(t, {"current.xyz", "logfile_t1.txt", "wulock_t1.lck", "wuresults_t1.dat"});
         }},
    {.name = "SigtermDuringRun",
     .prepare = packed("ARCHIVE\nDOUBLE-SIGNAL 2\n"),
     .code = 102,
     .log = {"Finished a frame (2)\n", shutdownLine("INTERRUPTED\n")},
     .not_in_log = {"Finished a frame (3)", "Shutting down core"},
     .check =
         [](CoreTest& t) {
           // Everything a later start resumes from stays; the engine's inputs go.
           expectFiles(t, {"current.xyz", "logfile_t1.txt", "wudata_t1.arc", "wudata_t1.chk", "wudata_t1.dat",
                           "wudata_t1.dyn", "wudata_t1.log", "wuinfo_t1.dat", "wulock_t1.lck"});
         }},
    {.name = "OutOfMemory",
     .prepare = packed("ARCHIVE\nDOUBLE-NO-MEMORY 2\n"),
     .code = 119,
     .log = {"Finished a frame (2)\n", "Error: Out of memory\n", shutdownLine("UNKNOWN_ERROR\n")},
     .check =
         [](CoreTest& t) {
           // As after an interrupt: the unit and its checkpoint stay, the engine's inputs go.
           expectFiles(t, {"current.xyz", "logfile_t1.txt", "wudata_t1.arc", "wudata_t1.chk", "wudata_t1.dat",
                           "wudata_t1.dyn", "wudata_t1.log", "wuinfo_t1.dat", "wulock_t1.lck"});
         }},
    {.name = "Cleanup",
     .prepare = then(packed(),
                     [](CoreTest& t) {
                       // One file of each kind a run can leave, written by hand because no run
                       // comes before this one. The unit packed above has to go as well, along
                       // with the progress and results files.
                       for (const char* extension :
                            {".arc", ".dyn", ".dyn.new", ".bed", ".chk", ".key", ".prm", ".xyz", ".log", ".err", ".end",
                             "-0007.arf", ".0003", ".0003_2", ".0003v", ".err_2"}) {
                         writeFile(t.base() + extension, "left over\n");
                       }
                       writeFile(t.progressPath(), std::string(512, '\0'));
                       writeFile(t.resultsPath() + ".tmp", "cut results\n");
                       // Other slots' files, whose names begin alike, stay.
                       for (const char* other : {"wudata_t10.0003", "wudata_t1.0003.dat", "wudata_t2-0007.arf"}) {
                         writeFile(t.inDirectory(other), "another slot\n");
                       }
                     }),
     .arguments = normalAnd("-cleanup"),
     .code = 101,
     .log = {kBanner, "Delete mode\n", "Deleting frame files\n", "Deleting work files\n",
             shutdownLine("SPECIAL_EXIT\n")},
     .not_in_log = {"Deleting work files for given suffix"},
     .check =
         [](CoreTest& t) {
           // Of this slot only the log and the lock file remain.
           expectFiles(t, {"logfile_t1.txt", "wulock_t1.lck", "wudata_t10.0003", "wudata_t1.0003.dat",
                           "wudata_t2-0007.arf"});
         }},
};

// Expected texts name the unit's base name as {base}.
std::string withBase(std::string text, const CoreTest& test) {
  // Replaces the first {base} only, and a text without one comes back unchanged. The 6 below is
  // the length of the placeholder.
  const std::size_t at = text.find("{base}");
  if (at != std::string::npos) text.replace(at, 6, test.base());
  return text;
}

TEST_P(CoreExitTest, EndsWithItsCodeAndLog) {
  const ExitCase& row = GetParam();
  if (row.prepare) {
    row.prepare(*this);
    // A unit that could not be prepared would make the core end for some other reason, and the
    // failures that followed would only mislead.
    if (HasFatalFailure()) return;
  }
  // The arguments are asked for after prepare has run, because rows such as SuffixOf16Characters
  // change the directory or suffix there.
  const Outcome outcome = runCore(row.arguments(*this));
  EXPECT_EQ(outcome.code, row.code) << coreLog();
  if (row.log.empty()) {
    EXPECT_FALSE(exists(coreLogPath()));
  } else {
    const std::string log = coreLog();
    std::vector<std::string> expected;
    for (const std::string& text : row.log) expected.push_back(withBase(text, *this));
    // Other lines may stand between the expected ones, but their order is fixed. The next check
    // then lets nothing follow the last of them, so the shutdown line really ends the log.
    EXPECT_TRUE(appearInOrder(log, expected));
    EXPECT_TRUE(log.ends_with(expected.back())) << log;
    for (const std::string& absent : row.not_in_log) {
      EXPECT_EQ(log.find(absent), std::string::npos) << absent;
    }
  }
  EXPECT_NE(outcome.output.find(row.output), std::string::npos) << outcome.output;
  if (!row.errors.empty()) {
    EXPECT_EQ(outcome.errors, row.errors);
  }
  // Comes last, when the core has ended, so it sees the files as the process left them.
  if (row.check) row.check(*this);
}

// Uses the row's name in place of its index, so a single case can be chosen with a test filter and
// adding a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(CoreProcess, CoreExitTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt_test
