// The signing key, the keyed signature and what it covers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "host/signing_key.h"
#include "host/work_unit_reader.h"
#include "host/work_unit_signature.h"
#include "tests/host/signed_units.h"

namespace vlt_test {
namespace {

// The span only borrows the bytes of text and does not extend its life.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Takes the whole digest field, including the bytes after the 20 of SHA-1, so comparisons cover
// the padding too.
std::string digestText(const HashDigest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.bytes), sizeof digest.bytes);
}

using SigningKeyTest = SignedUnitTest;

// The expected values come from the test's own derivation and from slices of the key file. The
// second half goes through the configured path and must arrive at the same key, without a word in
// the log.
TEST_F(SigningKeyTest, KeyAndFrameConstantsComeFromTheKeyFile) {
  vlt::SigningKey key{};
  vlt::FrameConstants frames;
  ASSERT_EQ(vlt::DeriveSigningKeyFrom(path("vltcore.key"), key, &frames), 0);
  EXPECT_EQ(std::string(key.begin(), key.end()), signingKeyOf(key_));
  EXPECT_EQ(std::string(frames.opening.begin(), frames.opening.end()), key_.substr(kOpeningConstantAt, 8));
  EXPECT_EQ(std::string(frames.closing.begin(), frames.closing.end()), key_.substr(kClosingConstantAt, 8));

  vlt::SigningKey via_setting{};
  ASSERT_EQ(vlt::DeriveSigningKey(via_setting), 0);
  EXPECT_EQ(via_setting, key);
  EXPECT_EQ(coreLog(), "");
}

TEST_F(SigningKeyTest, OnlyAKeyFileOfExactlyTheRightSizeIsAccepted) {
  const struct {
    const char* name;
    std::optional<std::size_t> size;  // none: no file at all
  } cases[] = {{"missing", std::nullopt}, {"empty", 0}, {"one byte short", vlt::kKeyFileSize - 1},
               {"one byte long", vlt::kKeyFileSize + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key_path = path(std::string("key-") + c.name);
    // One byte is added before cutting, so that the size one past the right one can be produced as
    // well.
    if (c.size) writeFile(key_path, (key_ + "x").substr(0, *c.size));
    vlt::SigningKey key{};
    // Filled with a nonzero pattern first, so that the zeros found afterwards must have been
    // written by the failing call.
    key.fill(0xAA);
    EXPECT_EQ(vlt::DeriveSigningKeyFrom(key_path, key, nullptr), -1);
    EXPECT_EQ(key, vlt::SigningKey{}) << "no part of a key is left after a failure";
  }
  EXPECT_EQ(coreLog(), "") << "a bad key file is reported by the caller, not here";
}

TEST_F(SigningKeyTest, TheSettingNamesTheKeyFileElseItLiesBesideTheProgram) {
  EXPECT_EQ(vlt::KeyFilePath(), path("vltcore.key"));
  ASSERT_EQ(::unsetenv("VLTCORE_KEY_FILE"), 0);
  char program[4096] = {};
  // readlink does not add a terminating NUL; the zeroed buffer and the one byte held back provide
  // it.
  ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
  const std::string executable = program;
  // Keeps everything up to and including the last slash: /a/b/test gives /a/b/vltcore.key.
  EXPECT_EQ(vlt::KeyFilePath(), executable.substr(0, executable.rfind('/') + 1) + "vltcore.key");
}

TEST_F(SigningKeyTest, WipeMemoryClearsEveryByte) {
  std::vector<std::uint8_t> bytes(100, 0xEE);
  // Wipes bytes 10 to 89 only. Their neighbours 9 and 90 are checked below to catch a wipe that
  // starts early or runs over.
  vlt::WipeMemory(bytes.data() + 10, 80);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 80);
  EXPECT_EQ(bytes[9], 0xEE);
  EXPECT_EQ(bytes[90], 0xEE);
}

// Empty sections must add nothing: four spans, two of them empty, have to sign like the two texts
// joined together.
TEST_F(SigningKeyTest, SignatureIsTheKeyedDigestOfHeaderAndSections) {
  UnitBytes unit;
  const std::string header = unit.header();
  vlt::WorkUnitHeader decoded;
  // Only the raw bytes are filled in, not the decoded fields, so the signature has to be taken
  // from the bytes.
  std::copy(header.begin(), header.end(), decoded.bytes.begin());
  vlt::SigningKey key{};
  ASSERT_EQ(vlt::DeriveSigningKey(key), 0);

  const std::string first = "first section", second = "second";
  const std::span<const std::uint8_t> with_empty[] = {bytesOf(""), bytesOf(first), bytesOf(""), bytesOf(second)};
  HashDigest digest{};
  ASSERT_EQ(vlt::ComputeSignature(digest, decoded, with_empty, key), vlt::SignatureStatus::ok);
  EXPECT_EQ(digestText(digest), signatureOf(key_, header, first + second));
  // SHA-1 gives 20 bytes and the signature field has 32, so the last 12 stay zero.
  EXPECT_EQ(digestText(digest).substr(20), std::string(12, '\0'));

  // The signature span itself is never part of what is signed.
  for (std::size_t at = 0x010; at < 0x034; ++at) decoded.bytes[at] = static_cast<std::uint8_t>(at);
  HashDigest again{};
  ASSERT_EQ(vlt::ComputeSignature(again, decoded, with_empty, key), vlt::SignatureStatus::ok);
  EXPECT_EQ(digestText(again), digestText(digest));
}

// A signed unit with one byte changed after signing: which changes the signature catches.
struct Tampering {
  const char* name;
  // Counted from the start of the file, so offsets from 0x200 on lie in the texts.
  std::size_t offset;
  bool accepted;
};

// GoogleTest finds this function by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Tampering& change, std::ostream* out) { *out << change.name; }

class SignatureCoverageTest : public SignedUnitTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(SignatureCoverageTest, OnlyTheMarkerMayChange) {
  const Tampering& change = GetParam();
  std::string file = UnitBytes{}.file(key_);
  // Flips the lowest bit, which is certain to change the byte whatever it held.
  file.at(change.offset) = static_cast<char>(file.at(change.offset) ^ 0x01);
  writeFile(unitPath(), file);

  EXPECT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), change.accepted ? 0 : -1);
  // A refusal must carry this very message. A changed kind, for instance, has to be reported as a
  // bad signature and not as a wrong kind.
  const bool refused = coreLog().find("- Error: Bad work unit. Digital signatures don't match\n") != std::string::npos;
  EXPECT_EQ(refused, !change.accepted) << coreLog();
}

// The offsets sit at the edges of the header's areas. Only the marker, 0x030 to 0x033, may change;
// 0x034 right after it is covered again, as are the last header byte and both ends of the texts.
// The names become parts of test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Bytes, SignatureCoverageTest,
    ::testing::Values(Tampering{"Kind", 0x003, false}, Tampering{"SignatureFirstByte", 0x010, false},
                      Tampering{"Marker0", 0x030, true},
                      Tampering{"Marker3", 0x033, true}, Tampering{"Reserved34", 0x034, false},
                      Tampering{"Reserved4F", 0x04F, false}, Tampering{"Identifier", 0x052, false},
                      Tampering{"Reserved60", 0x060, false}, Tampering{"Reserved74", 0x074, false},
                      Tampering{"Reserved78", 0x078, false}, Tampering{"Word98", 0x098, false},
                      Tampering{"CompressionRequest", 0x09F, false}, Tampering{"ReservedA0", 0x0A0, false},
                      Tampering{"LastHeaderByte", 0x1FF, false}, Tampering{"FirstText", 0x200, false},
                      Tampering{"LastText", 0x200 + UnitBytes{}.payload().size() - 1, false}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.name); });

// These are file offsets 0x024 to 0x02F. A comparison that stopped after the 20 digest bytes would
// accept every one of these files.
TEST_F(SigningKeyTest, EachOfTheTwelveZeroBytesOfTheSignatureIsChecked) {
  for (std::size_t i = 20; i < 32; ++i) {
    SCOPED_TRACE(i);
    std::string file = UnitBytes{}.file(key_);
    file.at(0x010 + i) = '\x01';
    writeFile(unitPath(), file);
    EXPECT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), -1);
  }
}

TEST_F(SigningKeyTest, AUnitSignedWithAnotherKeyIsRefused) {
  const std::string other_key = randomBytes(vlt::kKeyFileSize);
  writeFile(unitPath(), UnitBytes{}.file(other_key));
  EXPECT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), -1);
  EXPECT_NE(coreLog().find("- Error: Bad work unit. Digital signatures don't match\n"), std::string::npos);
}

TEST_F(SigningKeyTest, WithoutAUsableKeyFileNoUnitIsRead) {
  writeUnit(UnitBytes{});
  const std::string short_key = path("short.key");
  // Without its first byte the key file is one byte short, so it exists but has the wrong size.
  writeFile(short_key, key_.substr(1));
  for (const std::string& setting : {path("absent.key"), short_key}) {
    SCOPED_TRACE(setting);
    ASSERT_EQ(::setenv("VLTCORE_KEY_FILE", setting.c_str(), 1), 0);
    EXPECT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), -1);
  }
  const std::string log = coreLog();
  const std::string message = "- Error: Could not initialize secret key.\n";
  ASSERT_NE(log.find(message), std::string::npos) << log;
  // Searches again from just past the first match: the message must appear at least twice, as both
  // settings fail.
  EXPECT_NE(log.find(message, log.find(message) + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("Hashinit"), std::string::npos) << log;
}

}  // namespace
}  // namespace vlt_test
