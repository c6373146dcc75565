// Reading a work unit into the host, and deciding whether this core may run it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_state.h"
#include "host/payload_coding.h"
#include "host/shutdown_codes.h"
#include "host/work_unit_reader.h"
#include "tests/host/signed_units.h"

namespace vlt_test {
namespace {

// Tests search the core log for this line, because read() gives -1 for every kind of refusal and
// the log tells them apart.
constexpr const char* kUndecodable = "- Fatal: Could not decompress work unit data.\n";

// Each test writes a unit to unitPath() and passes it through read(). The outcome then lies in two
// places: the fields, texts and header bytes held behind vlt::Host(), and the messages gathered in
// coreLog().
class WorkUnitReaderTest : public SignedUnitTest {
 protected:
  int read() { return vlt::ReadWorkUnit(unitPath().c_str()); }

  // The code CheckWorkUnitHeader gives, or 0 when the unit may run.
  int checkCode() {
    // Starts at -1 so that a refusal which leaves the code unset differs from both 0 and the
    // expected shutdown code.
    int code = -1;
    return vlt::CheckWorkUnitHeader(&code) == 0 ? 0 : code;
  }

  // Call this only after a successful read, since it compares what the host holds with the unit
  // that was written.
  void expectHeldAsWritten(const UnitBytes& unit) {
    const vlt::HostState& host = vlt::Host();
    const vlt::WorkUnitFields& fields = host.header.fields;
    EXPECT_EQ(fields.kind, unit.kind);
    EXPECT_EQ(fields.format_version, unit.format_version);
    EXPECT_EQ(fields.min_core_version, unit.min_core_version);
    EXPECT_EQ(fields.step_count, unit.step_count);
    EXPECT_EQ(fields.time_step, unit.time_step);
    EXPECT_EQ(fields.frame_interval, unit.frame_interval);
    EXPECT_EQ(fields.temperature, unit.temperature);
    // Four equal bytes read the same in either byte order, so this checks the position of the
    // field and not its decoding.
    EXPECT_EQ(fields.reserved_98, 0x98989898u);
    EXPECT_EQ(fields.compression_request, unit.compression_request);
    EXPECT_EQ(host.texts.coordinates, unit.coordinates);
    EXPECT_EQ(host.texts.keys, unit.keys);
    EXPECT_EQ(host.texts.parameters, unit.parameters);
    // The header is kept as read, with its signature span blanked, to become the results header.
    std::string expected = unit.header();
    // Offsets 0x010 to 0x033 become 0xFF. The signature takes the first 32 of these bytes, and the
    // four after it are blanked too.
    expected.replace(0x010, 36, std::string(36, '\xFF'));
    EXPECT_EQ(std::string(host.header.bytes.begin(), host.header.bytes.end()), expected);
  }
};

TEST_F(WorkUnitReaderTest, RawAndCompressedUnitsGiveTheSameTexts) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    UnitBytes unit;
    unit.compressed = compressed;
    // Set in both passes, so a reader that took this field for the compressed flag would fail the
    // last check of the raw pass, where the flag must be 0.
    unit.compression_request = 1;
    writeUnit(unit);
    ASSERT_EQ(read(), 0) << coreLog();
    expectHeldAsWritten(unit);
    EXPECT_EQ(vlt::Host().header.fields.compressed, compressed ? 1u : 0u);
  }
  EXPECT_NE(coreLog().find("Done: "), std::string::npos) << "the compressed unit was decoded";
}

TEST_F(WorkUnitReaderTest, OnlyTheFlagValueOneMeansCompressed) {
  UnitBytes unit;
  std::string file = unit.file(key_);
  // The flag is patched in the finished file, while the payload stays raw. A reader that treated
  // every nonzero flag as compressed would try to decode plain text and fail.
  putBE32(file, 0x00C, 2);
  // The signature is computed from the file bytes, so it has to be made again after the patch.
  // With the old one, a refusal would say nothing about the flag.
  file.replace(0x010, 32, signatureOf(key_, file, unit.payload()));
  writeFile(unitPath(), file);
  ASSERT_EQ(read(), 0) << coreLog();
  EXPECT_EQ(vlt::Host().texts.keys, unit.keys);
}

TEST_F(WorkUnitReaderTest, ARawUnitMustHoldTheWholePayloadAndMayHoldMore) {
  const std::string file = UnitBytes{}.file(key_);
  const std::size_t payload = UnitBytes{}.payload().size();
  // Only the last byte is missing, and the message counts the bytes after the header rather than
  // the size of the file.
  writeFile(unitPath(), file.substr(0, file.size() - 1));
  EXPECT_EQ(read(), -1);
  EXPECT_EQ(coreLog(), "- Fatal: Work unit is cut short: " + std::to_string(payload - 1) + " bytes after its header, " +
                           std::to_string(payload) + " expected\n");
  writeFile(unitPath(), file + "trailing bytes that nothing reads");
  EXPECT_EQ(read(), 0) << coreLog();
  // The surplus is dropped and not kept: the held payload has just the size that the unit
  // declares.
  EXPECT_EQ(vlt::Host().payload.size(), UnitBytes{}.payload().size());
}

TEST_F(WorkUnitReaderTest, AMissingUnitFailsSilentlyAndACutHeaderSaysHowLongItIs) {
  // This has to come before writeFile below, while no file exists at unitPath() yet.
  EXPECT_EQ(read(), -1);
  EXPECT_EQ(vlt::ReadWorkUnit(nullptr), -1);
  EXPECT_EQ(coreLog(), "");
  writeFile(unitPath(), UnitBytes{}.header().substr(0, 511));
  EXPECT_EQ(read(), -1);
  EXPECT_EQ(coreLog(), "- Fatal: Work unit is cut short: 511 bytes, less than its 512-byte header\n");
}

// Output that is too long and output that is too short are both refused. The "cut short" case
// drops the last byte of the compressed stream itself, so the decoder never reaches the end of the
// stream.
TEST_F(WorkUnitReaderTest, TheStreamMustDecodeToExactlyTheTextLengths) {
  UnitBytes unit;
  const std::string payload = unit.payload();
  const struct {
    const char* name;
    std::string stream;
    bool accepted;
  } cases[] = {
      {"exact", bzip2(payload), true},
      {"one byte more", bzip2(payload + "x"), false},
      {"one byte less", bzip2(payload.substr(1)), false},
      {"cut short", bzip2(payload).substr(0, bzip2(payload).size() - 1), false},
      {"not bzip2", std::string(40, 'z'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unit.compressed = true;
    // The texts of the unit stay as they are, so only the stream differs from case to case.
    unit.stream_override = c.stream;
    writeUnit(unit);
    // The log grows through the loop. Searching from its earlier length keeps the refusal of one
    // case from being counted for the next.
    const std::size_t log_before = coreLog().size();
    EXPECT_EQ(read(), c.accepted ? 0 : -1);
    const bool refused = coreLog().find(kUndecodable, log_before) != std::string::npos;
    EXPECT_EQ(refused, !c.accepted) << coreLog();
  }
}

// A stream much larger than the header admits is stopped at the text
// lengths, before anything reaches the destination.
TEST_F(WorkUnitReaderTest, DecodingStopsAtItsLimit) {
  const std::string bomb = bzip2(std::string(16 << 20, '\0'));
  // The stream is smaller than the 4096-byte destination although it decodes to 16777216 bytes, so
  // a check of the compressed size alone would let it pass.
  ASSERT_LT(bomb.size(), 4096u);
  // The stream decodes to zeros, so a single byte written by the decoder would lower the count of
  // 0xEE below 4096.
  std::vector<std::uint8_t> destination(4096, 0xEE);
  // Starts at a nonzero value to show that the failing call itself sets the count to 0.
  std::uint64_t produced = 99;
  EXPECT_EQ(vlt::DecompressBuffer(bomb.data(), bomb.size(), destination.data(), &produced, destination.size()), -1);
  EXPECT_EQ(produced, 0u);
  EXPECT_EQ(std::count(destination.begin(), destination.end(), 0xEE), 4096);
  EXPECT_NE(coreLog().find("Couldn't v3Decompress\n"), std::string::npos);
  EXPECT_EQ(coreLog().find("Done: "), std::string::npos);

  // The same stream now goes through the reader, which has to derive the limit from the text
  // lengths in the header.
  UnitBytes unit;
  unit.compressed = true;
  unit.stream_override = bomb;
  writeUnit(unit);
  EXPECT_EQ(read(), -1);
  EXPECT_NE(coreLog().find(kUndecodable), std::string::npos);
}

// Lengths whose sum wraps in 32 bits to the bytes present must not pass
// for them: the sum is taken in 64 bits.
TEST_F(WorkUnitReaderTest, HugeTextLengthsAreNotAddedUpIn32Bits) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    UnitBytes unit;
    unit.compressed = compressed;
    // 0x80000000 + 0x80000000 is 4294967296, which is 0 in 32 bits. A 32-bit sum would leave just
    // the payload size, which matches the bytes of the raw unit exactly.
    unit.lengths_override = {0, 0, 0x80000000u, 0x80000000u, static_cast<std::uint32_t>(unit.payload().size()), 0, 0};
    writeUnit(unit);
    EXPECT_EQ(read(), -1);
  }
}

TEST_F(WorkUnitReaderTest, TheBufferFormAcceptsWhatTheFileFormAccepts) {
  UnitBytes unit;
  unit.compressed = true;
  const std::string file = unit.file(key_);
  // AcceptWorkUnit takes the header and the bytes after it separately, so the file is split at
  // kHeaderSize.
  std::array<std::uint8_t, vlt::kHeaderSize> header{};
  std::copy_n(file.begin(), vlt::kHeaderSize, header.begin());
  const std::vector<std::uint8_t> rest(file.begin() + vlt::kHeaderSize, file.end());
  ASSERT_EQ(vlt::AcceptWorkUnit(header, rest), 0) << coreLog();
  expectHeldAsWritten(unit);
  // One changed header bit, with the signature left as it was, is enough to have the same unit
  // refused.
  header[0x0A0] ^= 1;
  EXPECT_EQ(vlt::AcceptWorkUnit(header, rest), -1);
}

// A change is applied before the unit is signed and written, so the read succeeds and the verdict
// comes from CheckWorkUnitHeader alone.
struct HeaderCase {
  const char* name;
  void (*change)(UnitBytes&);
  int code;  // 0: the unit may run
};

// GoogleTest finds this through the namespace of HeaderCase and prints the case name in failures
// instead of raw bytes.
void PrintTo(const HeaderCase& header, std::ostream* out) { *out << header.name; }

// The base is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class HeaderCheckTest : public WorkUnitReaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderCheckTest, GivesTheShutdownCode) {
  UnitBytes unit;
  GetParam().change(unit);
  writeUnit(unit);
  // Reading accepts units that this core may not run; refusing those is left to the check that
  // follows.
  ASSERT_EQ(read(), 0) << coreLog();
  EXPECT_EQ(checkCode(), GetParam().code);
  // The settings are logged only for a unit that passes, so a refused one must leave no "nsteps: "
  // line.
  const bool described = coreLog().find("nsteps: ") != std::string::npos;
  EXPECT_EQ(described, GetParam().code == 0) << coreLog();
}

// The cases fix the version limit, where 243 passes and 244 does not, and the order of the checks:
// kind, then versions, then leading sections. A unit with two faults gets the code of the earlier
// check.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderCheckTest,
    ::testing::Values(
        HeaderCase{"AsPacked", [](UnitBytes&) {}, 0},
        HeaderCase{"ResultsFileAsInput", [](UnitBytes& u) { u.kind = 1100; }, vlt::BAD_FILE_FORMAT},
        HeaderCase{"MinimumCore243", [](UnitBytes& u) { u.min_core_version = 243; }, 0},
        HeaderCase{"MinimumCore244", [](UnitBytes& u) { u.min_core_version = 244; }, vlt::CORE_OUTDATED},
        HeaderCase{"Format100",
                   [](UnitBytes& u) {
                     u.format_version = 100;
                     // A minimum of 1 is met by this core, so CORE_OUTDATED can come only from the
                     // format version.
                     u.min_core_version = 1;
                   },
                   vlt::CORE_OUTDATED},
        HeaderCase{"KindBeforeVersion",
                   [](UnitBytes& u) {
                     // Kind and format version are both wrong here, and BAD_FILE_FORMAT shows that
                     // the kind is checked first.
                     u.kind = 1200;
                     u.format_version = 100;
                   },
                   vlt::BAD_FILE_FORMAT},
        HeaderCase{"SectionZero", [](UnitBytes& u) { u.lengths_override[0] = 1; }, vlt::BAD_FILE_FORMAT},
        HeaderCase{"ArchiveSection", [](UnitBytes& u) { u.lengths_override[1] = 4096; }, vlt::BAD_FILE_FORMAT},
        HeaderCase{"VersionBeforeSections",
                   [](UnitBytes& u) {
                     // The minimum version and a leading section are both at fault, and
                     // CORE_OUTDATED shows that the version is checked first.
                     u.min_core_version = 300;
                     u.lengths_override[1] = 1;
                   },
                   vlt::CORE_OUTDATED}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(WorkUnitReaderTest, NonEmptyLeadingSectionsAreNamedInTheLog) {
  UnitBytes unit;
  // The two lengths differ, so a message that swapped them would not match.
  unit.lengths_override[0] = 7;
  unit.lengths_override[1] = 9;
  writeUnit(unit);
  ASSERT_EQ(read(), 0);
  EXPECT_EQ(checkCode(), vlt::BAD_FILE_FORMAT);
  EXPECT_NE(coreLog().find("section 0 of 7 bytes and an archive section of 9 bytes"), std::string::npos)
      << coreLog();
}

TEST_F(WorkUnitReaderTest, TheCheckLogsTheSettingsAndTheStartOfTwoTexts) {
  UnitBytes unit;
  unit.keys = std::string("ARCHIVE\n") + '\0';
  // With 100 characters this text is longer than the 80 that the log shows. The key text is
  // shorter and appears whole, without its terminator, yet the dots follow both.
  unit.coordinates = std::string(100, 'c') + '\0';
  writeUnit(unit);
  ASSERT_EQ(read(), 0);
  ASSERT_EQ(checkCode(), 0);
  // The whole log is compared, so reading a raw unit must not have logged anything of its own.
  EXPECT_EQ(coreLog(), "nsteps: 500 dt: 2.000000 dt_dump: 0.500000 temperature: 300.000000\n"
                       "xyzfile:\n\"" + std::string(80, 'c') + "...\"\n"
                       "keyfile:\n\"ARCHIVE\n...\"\n\n");
}

}  // namespace
}  // namespace vlt_test
