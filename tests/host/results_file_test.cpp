// The signed results file, and the frames of the archive that go into it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/host_state.h"
#include "host/results_file.h"
#include "host/work_unit_reader.h"
#include "tests/host/signed_units.h"
#include "tests/support/small_disk.h"

namespace vlt_test {
namespace {

// Checks the writer of the signed results file and the reader that picks frames out of an archive.
// A writer test calls prepare() to load a signed unit into vlt::Host() and replace its sections,
// then write(), then compares the file read back with unit_ and with a signature computed
// independently. prepare() has to come first, since write() takes the header, the sections and the
// file name from that global state. The archive tests need neither unit nor key: they build frames
// as text and compare what ReadArcFrames leaves in a buffer.
class ResultsFileTest : public SignedUnitTest {
 protected:
  // The unit read as the core reads it, then turned into results of the
  // given kind with the sections as given, the way the work thread does.
  void prepare(std::uint32_t kind, const std::string& archive, const std::string& log, const std::string& summary,
               std::uint32_t compression_request = 0) {
    // unit_ keeps the request too, because expectResultsHeader() later rebuilds the original
    // header from it.
    unit_.compression_request = compression_request;
    writeUnit(unit_);
    ASSERT_EQ(vlt::ReadWorkUnit(unitPath().c_str()), 0) << coreLog();
    vlt::HostState& host = vlt::Host();
    vlt::WorkUnitFields& fields = host.header.fields;
    fields.kind = kind;
    // Entries 1, 5 and 6 are archive, log and summary. The writer checks these lengths against the
    // bytes held, so both are set from the same strings.
    fields.section_length = {0, static_cast<std::uint32_t>(archive.size()), 0, 0, 0,
                             static_cast<std::uint32_t>(log.size()), static_cast<std::uint32_t>(summary.size())};
    fields.reserved_74 = 0;
    fields.reserved_78 = 0;
    // Differs from the unit's own 500 steps, so a header copied from the unit file instead of the
    // host state would be noticed.
    fields.step_count = 375000;
    host.results.archive.assign(archive.begin(), archive.end());
    host.results.log.assign(log.begin(), log.end());
    host.results.summary.assign(summary.begin(), summary.end());
  }

  std::string results() const { return readFile(resultsPath()); }
  std::string resultsPath() const { return vlt::Host().names.results; }
  int write() { return vlt::WriteWorkResults(resultsPath().c_str()); }

  // Every header field a results file sets, and every byte it carries over.
  void expectResultsHeader(const std::string& file, std::uint32_t kind, bool compressed, const std::string& archive,
                           const std::string& log, const std::string& summary) {
    ASSERT_GE(file.size(), vlt::kHeaderSize);
    const std::string unit = unit_.header();
    EXPECT_EQ(getBE32(file, 0x000), kind);
    EXPECT_EQ(getBE32(file, 0x004), 101u);
    EXPECT_EQ(getBE32(file, 0x008), 243u);
    // The unit itself is stored uncompressed, so a 1 here comes from the writer acting on the
    // request at 0x09C.
    EXPECT_EQ(getBE32(file, 0x00C), compressed ? 1u : 0u);
    // The explicit length of 4 keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(file.substr(0x030, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(file.substr(0x034, 0x064 - 0x034), unit.substr(0x034, 0x064 - 0x034)) << "reserved and identifier";
    EXPECT_EQ(getBE32(file, 0x064), 375000u);
    EXPECT_EQ(file.substr(0x068, 12), unit.substr(0x068, 12)) << "time step, frame interval, temperature";
    EXPECT_EQ(getBE32(file, 0x074), 0u);
    EXPECT_EQ(getBE32(file, 0x078), 0u);
    // These are the uncompressed sizes, even when the sections are stored as one bzip2 stream.
    const std::size_t lengths[] = {0, archive.size(), 0, 0, 0, log.size(), summary.size()};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(getBE32(file, 0x07C + 4 * i), lengths[i]) << "section " << i;
    EXPECT_EQ(getBE32(file, 0x098), 0x98989898u);
    EXPECT_EQ(getBE32(file, 0x09C), compressed ? 1u : 0u);
    EXPECT_EQ(file.substr(0x0A0, vlt::kHeaderSize - 0x0A0), unit.substr(0x0A0, vlt::kHeaderSize - 0x0A0));
    // The signature covers the uncompressed sections. The finished file can be passed as the
    // header, because signatureOf() overwrites 0x010-0x033 with 0xFF and takes only the first
    // kHeaderSize bytes.
    EXPECT_EQ(file.substr(0x010, 32), signatureOf(key_, file, archive + log + summary));
  }

  UnitBytes unit_;
};

TEST_F(ResultsFileTest, RawResultsAreTheHeaderAndTheSectionsInOrder) {
  // The zero byte inside the summary shows that sections are written by length (11 bytes here) and
  // not up to a terminator.
  const std::string archive = "frame ten\n", log = "engine log\n", summary = std::string("summary") + '\0' + "end";
  prepare(1100, archive, log, summary);
  ASSERT_EQ(write(), 0) << coreLog();
  const std::string file = results();
  EXPECT_EQ(file.size(), vlt::kHeaderSize + archive.size() + log.size() + summary.size());
  expectResultsHeader(file, 1100, false, archive, log, summary);
  EXPECT_EQ(file.substr(vlt::kHeaderSize), archive + log + summary);
  const std::size_t total = vlt::kHeaderSize + archive.size() + log.size() + summary.size();
  const std::string log_text = coreLog();
  const std::size_t writing = log_text.find("- Writing " + std::to_string(total) + " bytes of core data to disk. \n");
  ASSERT_NE(writing, std::string::npos) << log_text;
  // Searching from the writing message also checks the order: the end line has to follow it.
  EXPECT_NE(log_text.find("  end (WriteWorkResults)\n", writing), std::string::npos) << log_text;
}

TEST_F(ResultsFileTest, CompressedResultsAreTheHeaderAndOneStreamOfTheSections) {
  std::string archive;
  for (int line = 0; line < 2000; ++line) archive += "ATOM " + std::to_string(line) + "  1.000  2.000  3.000\n";
  const std::string log = "engine log\n", summary = "run summary\n";
  prepare(1100, archive, log, summary, 1);
  ASSERT_EQ(write(), 0) << coreLog();
  const std::string file = results();
  expectResultsHeader(file, 1100, true, archive, log, summary);
  const std::string stream = file.substr(vlt::kHeaderSize);
  // The digit after "BZh" is the block size in units of 100,000 bytes.
  EXPECT_EQ(stream.substr(0, 4), "BZh5") << "one bzip2 stream of block size 5";
  EXPECT_EQ(bunzip2(stream, archive.size() + log.size() + summary.size()), archive + log + summary);
  const std::size_t total = archive.size() + log.size() + summary.size();
  // The second number is the stream alone, without the header in front of it.
  const std::string done = "Done: " + std::to_string(total) + " -> " + std::to_string(stream.size());
  EXPECT_NE(coreLog().find(done + " (compressed to "), std::string::npos) << coreLog();
}

TEST_F(ResultsFileTest, AFaultyUnitCarriesOnlyItsLog) {
  const std::string log(20480, 'L');
  prepare(1200, "", log, "");
  ASSERT_EQ(write(), 0) << coreLog();
  const std::string file = results();
  EXPECT_EQ(file.size(), vlt::kHeaderSize + log.size());
  expectResultsHeader(file, 1200, false, "", log, "");
}

TEST_F(ResultsFileTest, NothingButEmptySectionsStillMakesASignedFile) {
  for (const std::uint32_t request : {0u, 1u}) {
    SCOPED_TRACE(request);
    prepare(1200, "", "", "", request);
    ASSERT_EQ(write(), 0) << coreLog();
    const std::string file = results();
    expectResultsHeader(file, 1200, request == 1, "", "", "");
    // bzip2 makes a stream even of no input, so the body is not empty, yet it has to decode to
    // nothing; a broken stream would give "<error>".
    if (request == 1) {
      EXPECT_EQ(bunzip2(file.substr(vlt::kHeaderSize), 0), "");
    }
  }
}

TEST_F(ResultsFileTest, ThePayloadMayReachTheBoundButNotPassIt) {
  const std::size_t archive = 3145728, log = 20480;
  // The summary fills what the other two leave: 5242880 - 3145728 - 20480 = 2076672 bytes.
  const std::size_t summary = vlt::kResultsPayloadLimit - archive - log;
  prepare(1100, std::string(archive, 'a'), std::string(log, 'l'), std::string(summary, 's'));
  ASSERT_EQ(write(), 0) << coreLog();
  EXPECT_EQ(results().size(), vlt::kHeaderSize + vlt::kResultsPayloadLimit);
  // This count includes the 512-byte header (5242880 + 512), while the refusal below counts the
  // payload alone.
  EXPECT_NE(coreLog().find("- Writing 5243392 bytes of core data to disk. \n"), std::string::npos);

  prepare(1100, std::string(archive, 'a'), std::string(log, 'l'), std::string(summary + 1, 's'));
  EXPECT_EQ(write(), -1);
  EXPECT_NE(coreLog().find("- Data size (5242881) exceeded bounds. \n"), std::string::npos) << coreLog();
}

TEST_F(ResultsFileTest, ALengthPastTheBytesHeldIsRefused) {
  prepare(1100, "archive", "log", "summary");
  // The log holds 3 bytes, so a length of 4 would reach past its end.
  vlt::Host().header.fields.section_length[vlt::kSectionLog] = 4;
  EXPECT_EQ(write(), -1);
  // Prepared afresh so that the wrong log length is gone and only the next one can cause the
  // refusal.
  prepare(1100, "archive", "log", "summary");
  vlt::Host().header.fields.section_length[vlt::kSectionZero] = 1;
  EXPECT_EQ(write(), -1);
}

TEST_F(ResultsFileTest, FailuresAreReported) {
  prepare(1100, "archive", "log", "summary");
  EXPECT_EQ(vlt::WriteWorkResults(path("no/such/directory/results.dat").c_str()), -1);
  EXPECT_NE(coreLog().find("- Could not open results file\n"), std::string::npos);

  // The unit has been read by now, so only the write meets the absent key file.
  ASSERT_EQ(::setenv("VLTCORE_KEY_FILE", path("absent.key").c_str(), 1), 0);
  EXPECT_EQ(write(), -1);
  EXPECT_NE(coreLog().find("Error: Could not initialize secret key.\n"), std::string::npos);
  EXPECT_EQ(coreLog().find("  end (WriteWorkResults)"), std::string::npos);
}

// A full disk must not pass for a written results file, nor leave a cut
// one (or its temporary) for a client to upload.
TEST_F(ResultsFileTest, AFullDiskLeavesNoResultsFile) {
  SmallDisk disk(64 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small disk here (needs root)";
  // The disk has to be full before the write starts; the unit that prepare() writes goes to the
  // fixture's own directory.
  disk.fill("filler");
  prepare(1100, "archive", "log", "summary");
  EXPECT_EQ(vlt::WriteWorkResults((disk / "wuresults_t.dat").c_str()), -1);
  EXPECT_NE(coreLog().find("- Could not write to results file.\n"), std::string::npos) << coreLog();
  EXPECT_EQ(coreLog().find("  end (WriteWorkResults)"), std::string::npos);
  // Listing the whole disk catches a leftover temporary file under whatever name.
  EXPECT_EQ(directoryListing(disk.path()), (std::set<std::string>{"filler"}));
}

// Builds archives whose lines name their frame and atom, so a line from the wrong frame or a
// repeated one changes the result.
class ArcFramesTest : public HostFilesTest {
 protected:
  // Frame k: its frame line, a count record of `atoms`, and that many atom records.
  static std::string frame(int k, int atoms = 2) {
    std::string text = "frame line " + std::to_string(k) + "\n" + std::to_string(atoms) + "  title\n";
    for (int atom = 1; atom <= atoms; ++atom) {
      text += "atom " + std::to_string(atom) + " of " + std::to_string(k) + "\n";
    }
    return text;
  }
  static std::string frames(int from, int to) {
    std::string text;
    for (int k = from; k <= to; ++k) text += frame(k);
    return text;
  }

  std::string extract(const std::string& archive, std::uint64_t limit = 3145728, int every = 10) {
    writeFile(path("archive.arc"), archive);
    // A piece of up to 998 characters that starts just below the limit is still kept whole, so the
    // buffer has 999 bytes to spare for it and a terminating zero.
    std::vector<char> buffer(limit + 999, '\0');
    const long kept = vlt::ReadArcFrames(path("archive.arc").c_str(), buffer.data(), limit, every);
    // A failure gets its own text, since an empty string already means that no frame was kept.
    if (kept < 0) return "<failed>";
    return std::string(buffer.data(), static_cast<std::size_t>(kept));
  }
};

TEST_F(ArcFramesTest, EveryTenthFrameIsKept) {
  EXPECT_EQ(extract(frames(1, 9)), "");
  EXPECT_EQ(extract(frames(1, 19)), frame(10));
  EXPECT_EQ(extract(frames(1, 20)), frame(10) + frame(20));
  EXPECT_EQ(extract(frames(1, 6), 1000, 3), frame(3) + frame(6));
}

TEST_F(ArcFramesTest, ALastLineWithoutLineFeedIsKeptOnce) {
  std::string archive = frames(1, 10);
  archive.pop_back();
  // The expected text is frame 10 without its final line feed, neither added back nor read twice
  // at the end of the file.
  EXPECT_EQ(extract(archive), archive.substr(frames(1, 9).size()));
}

TEST_F(ArcFramesTest, TheCountRecordSaysHowManyLinesFollow) {
  const std::string big = frame(10, 5);
  EXPECT_EQ(extract(frames(1, 9) + big + frame(11)), big);
  // A count that is no number reads as no atom records: the next line starts the next frame.
  const std::string odd = "frame line\nno count\n";
  // The first two lines make frame 1 and "x" and "y" frame 2, both without atoms, so frames(3, 10)
  // keeps its numbering and every second frame is kept.
  EXPECT_EQ(extract(odd + "x\ny\n" + frames(3, 10), 1000, 2), "x\ny\n" + frame(4) + frame(6) + frame(8) + frame(10));
}

TEST_F(ArcFramesTest, ExtractionEndsOnceTheLimitIsReached) {
  const std::string tenth = frame(10, 4);
  // Frame 20 is there to be left out: it would be kept if reading went on past the limit.
  const std::string archive = frames(1, 9) + tenth + frames(11, 20);
  // The limit falls inside the tenth frame's second atom record: that line is kept whole.
  const std::size_t second_atom_end = tenth.find("atom 2 of 10\n") + 13;
  // The count record ends at byte 23 and the atom lines at 36 and 49. With a limit of 46, 36 is
  // still below it, so one more line is read and 49 bytes are kept.
  EXPECT_EQ(extract(archive, second_atom_end - 3), tenth.substr(0, second_atom_end));
  // Reached right after the count record, no atom record is read.
  const std::size_t count_end = tenth.find("title\n") + 6;
  EXPECT_EQ(extract(archive, count_end), tenth.substr(0, count_end));
}

TEST_F(ArcFramesTest, LongLinesAreReadInPiecesOf998Characters) {
  // A line of 1500 characters is two pieces: frame line and count record of frame 1.
  const std::string long_line = std::string(1500, 'x') + "\n";
  // The pieces have 998 and 503 characters. The second is no number, so frame 1 has no atom
  // records and frame(2) really is the second frame.
  EXPECT_EQ(extract(long_line + frame(2), 1000, 2), frame(2));
  EXPECT_EQ(extract(long_line + frame(2), 1 << 20, 1), long_line + frame(2));
}

TEST_F(ArcFramesTest, AMissingArchiveIsReported) {
  char buffer[1000];
  // The buffer of 1000 is the limit of 1 plus the same 999 spare bytes as in extract().
  EXPECT_EQ(vlt::ReadArcFrames(path("absent.arc").c_str(), buffer, 1, 10), -1);
  EXPECT_NE(coreLog().find("Error in reading in " + path("absent.arc") + "\n"), std::string::npos);
}

}  // namespace
}  // namespace vlt_test
