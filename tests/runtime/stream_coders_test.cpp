/*
 * Drives the v3CompressInit, v3Compress and v3CompressEnd sequence with the bzip2 and Base64
 * coders and reads the results from a v3Buffer. Many tests go through runStream, which performs
 * the whole sequence; others make the calls by hand to look at the stream's status and coder
 * between them. The Bzip2Tool tests exchange files with the bzip2 command in both directions. In
 * the results checked here, -1 marks refused arguments, -2 a call that does not fit the stream's
 * state, -4 bad or incomplete data and -5 a refused block size.
 */
#include "runtime/stream_coders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tests/support/test_files.h"

namespace {

// The members follow the parameter order of v3CompressInit. The encode and decode members share
// types, so swapping the two directions would still compile.
struct CoderSet {
  v3CoderInitFunction encode_init;
  v3CoderCodeFunction encode;
  v3CoderEndFunction encode_end;
  v3CoderInitFunction decode_init;
  v3CoderCodeFunction decode;
  v3CoderEndFunction decode_end;
};

const CoderSet kBzip2{v3Bzip2EncodeInit, v3Bzip2Encode, v3Bzip2EncodeEnd,
                      v3Bzip2DecodeInit, v3Bzip2Decode, v3Bzip2DecodeEnd};
const CoderSet kBase64{v3Base64EncodeInit, v3Base64Encode, v3Base64EncodeEnd,
                       v3Base64DecodeInit, v3Base64Decode, v3Base64DecodeEnd};

// Both directions are handed over every time, and mode selects the one that runs. For bzip2
// decoding, parameters may point to a v3Bzip2DecodeLimit.
int initStream(v3Buffer& buffer, v3Stream& stream, const CoderSet& set, int mode, int level,
               void* parameters = nullptr) {
  return v3CompressInit(&buffer, &stream, set.encode_init, set.encode, set.encode_end,
                        set.decode_init, set.decode, set.decode_end, mode, level, parameters);
}

// Takes out everything the buffer holds and trims the string to the count actually delivered. The
// buffer's memory stays allocated, so callers still free it.
std::string drain(v3Buffer& buffer) {
  std::string output(v3BufferLength(&buffer), '\0');
  output.resize(v3BufferGet(output.data(), output.size(), &buffer));
  return output;
}

// When init is not 0, the other members keep their defaults. After a later failure, output still
// holds what was produced up to that point.
struct Outcome {
  int init = 0;
  int code = 0;  // the first failing v3Compress, else 0
  int end = 0;
  std::string output;
};

// Runs one whole stream over the input, fed in pieces of at most `piece`
// bytes (0: one call); a failed stream is still ended, which closes it.
Outcome runStream(const CoderSet& set, int mode, int level, std::string_view input,
                  std::size_t piece = 0, void* parameters = nullptr) {
  Outcome outcome;
  v3Buffer buffer{};
  v3Stream stream{};
  outcome.init = initStream(buffer, stream, set, mode, level, parameters);
  if (outcome.init != 0) return outcome;
  // The lower bound of 1 keeps the step above zero even for empty input.
  if (piece == 0) piece = std::max<std::size_t>(input.size(), 1);
  // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2. The first failure
  // stops the feeding, so its code is the one kept.
  for (std::size_t at = 0; at < input.size() && outcome.code == 0; at += piece) {
    outcome.code =
        v3Compress(&buffer, &stream, input.data() + at, std::min(piece, input.size() - at));
  }
  // Empty input never enters the loop, so one call of length zero stands in for it.
  if (input.empty()) outcome.code = v3Compress(&buffer, &stream, "", 0);
  outcome.end = v3CompressEnd(&buffer, &stream);
  // An end call that itself fails leaves the stream failed but not closed, and a second call
  // closes it. If v3Compress failed earlier, the first end call already returns 0.
  if (outcome.end != 0) {
    EXPECT_EQ(v3CompressEnd(&buffer, &stream), 0) << "a failed stream closes";
  }
  // Whether the stream succeeded or failed, the coder has to be released by now.
  EXPECT_EQ(stream.coder_state, nullptr);
  outcome.output = drain(buffer);
  v3BufferFree(&buffer);
  return outcome;
}

// Uses EXPECT because GoogleTest's ASSERT macros work only in functions that return void.
std::string bzip2Encode(std::string_view input, int level = 9, std::size_t piece = 0) {
  const Outcome outcome = runStream(kBzip2, kV3Encode, level, input, piece);
  EXPECT_EQ(outcome.init, 0);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.end, 0);
  return outcome.output;
}

// Mixed content: pseudo-random runs, text, long runs of one byte and bytes of
// a small alphabet, so that blocks of every kind occur.
std::string mixedBytes(std::size_t length) {
  std::string bytes;
  bytes.reserve(length);
  // The fixed seed makes every run produce the same bytes. It must not be zero, since this
  // shift-and-xor generator would then return zero forever.
  std::uint32_t x = 2463534242u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int segment = 0; bytes.size() < length; ++segment) {
    // A segment has 1000 to 60999 bytes, cut to whatever is still needed, so the result has
    // exactly the requested length.
    const std::size_t size = std::min<std::size_t>(length - bytes.size(), 1000 + next() % 60000);
    for (std::size_t i = 0; i < size; ++i) {
      switch (segment % 4) {
        case 0:
          bytes += static_cast<char>(next());
          break;
        case 1:
          // The phrase is 25 characters long, so the index never reaches its terminating zero.
          bytes += "molecular dynamics frame "[i % 25];
          break;
        case 2:
          // The segment number is the repeated byte, so successive runs hold 2, 6, 10 and so on.
          bytes += static_cast<char>(segment);
          break;
        default:
          bytes += static_cast<char>('a' + next() % 4);
          break;
      }
    }
  }
  return bytes;
}

// GoogleTest builds a new fixture object for each test, so files of the same name in different
// tests do not collide. The fatal assertion in SetUp keeps the test body from running without a
// directory.
class TempDirectory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  std::string path(const std::string& name) const { return dir_ / name; }
  void writeFile(const std::string& name, std::string_view bytes) const {
    vlt_test::writeFile(path(name), std::string(bytes));
  }
  std::string readFile(const std::string& name) const { return vlt_test::readFile(path(name)); }

  vlt_test::TempDir dir_;
};

class Bzip2Tool : public TempDirectory {
 protected:
  void SetUp() override {
    TempDirectory::SetUp();
    if (std::system("command -v bzip2 >/dev/null 2>&1") != 0) {
      // A missing tool counts as a failure, not as a skip, and the test body does not run.
      FAIL() << "the bzip2 command-line tool is not on PATH; install the Debian package bzip2";
    }
  }

  // system returns 0 only when the shell ran and the command succeeded.
  bool run(const std::string& command) const { return std::system(command.c_str()) == 0; }

  // The file names are fixed, so every call overwrites the previous stream and output.
  // toolCompress uses other names, which lets a test alternate between the two.
  std::string toolDecompress(std::string_view stream) {
    writeFile("ours.bz2", stream);
    EXPECT_TRUE(run("bzip2 -dc '" + path("ours.bz2") + "' > '" + path("ours.out") + "'"));
    return readFile("ours.out");
  }

  std::string toolCompress(std::string_view input, int level = 9) {
    writeFile("input", input);
    // The level becomes bzip2's block size option, -1 to -9.
    EXPECT_TRUE(run("bzip2 -c -" + std::to_string(level) + " '" + path("input") + "' > '" +
                    path("theirs.bz2") + "'"));
    return readFile("theirs.bz2");
  }
};

struct Sample {
  const char* name;
  std::string bytes;
};

const Sample& fiveMegabytes() {
  // Built on first use and then kept, so the tests sharing it generate the data once.
  static const Sample sample{"5 MB mixed", mixedBytes(5 * 1024 * 1024 + 123)};
  return sample;
}

TEST_F(Bzip2Tool, OurStreamsDecompressWithTheTool) {
  for (const Sample& sample :
       {Sample{"empty", ""}, Sample{"short", "hello, world\n"}, fiveMegabytes()}) {
    // The large sample has 5243003 bytes, so it goes in as six pieces of 777777 and a last one of
    // 576341.
    const std::string stream = bzip2Encode(sample.bytes, 9, 777777);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
    EXPECT_TRUE(toolDecompress(stream) == sample.bytes) << sample.name;
  }
}

TEST_F(Bzip2Tool, ToolStreamsDecodeWithUs) {
  for (const Sample& sample :
       {Sample{"empty", ""}, Sample{"short", "hello, world\n"}, fiveMegabytes()}) {
    const std::string stream = toolCompress(sample.bytes);
    // The same stream is decoded in one call and in pieces, so the decoder has to carry its state
    // across cuts at arbitrary places.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{65537}}) {
      const Outcome outcome = runStream(kBzip2, kV3Decode, 0, stream, piece);
      EXPECT_EQ(outcome.code, 0) << sample.name;
      EXPECT_EQ(outcome.end, 0) << sample.name;
      EXPECT_TRUE(outcome.output == sample.bytes) << sample.name << " in pieces of " << piece;
    }
  }
}

TEST_F(Bzip2Tool, EveryBlockSizeInteroperates) {
  // bzip2 blocks hold about 100000 bytes times the level, so this input needs several blocks at
  // level 1 but fits into one at the higher levels.
  const std::string input = mixedBytes(250000);
  for (int level = 1; level <= 9; ++level) {
    EXPECT_TRUE(toolDecompress(bzip2Encode(input, level)) == input) << "level " << level;
    // Decoding passes level 0 throughout, because a bzip2 stream states its block size in its own
    // header.
    const Outcome outcome = runStream(kBzip2, kV3Decode, 0, toolCompress(input, level));
    EXPECT_EQ(outcome.end, 0) << "level " << level;
    EXPECT_TRUE(outcome.output == input) << "level " << level;
  }
}

TEST_F(Bzip2Tool, TruncatedStreamIsRefused) {
  const std::string stream = toolCompress(mixedBytes(300000));
  // The cuts leave nothing, only the four-byte header, half the stream, and everything but the
  // last byte.
  for (const std::size_t kept :
       {std::size_t{0}, std::size_t{4}, stream.size() / 2, stream.size() - 1}) {
    const Outcome outcome =
        runStream(kBzip2, kV3Decode, 0, std::string_view(stream).substr(0, kept));
    // Input that merely stops early may look valid to v3Compress and be noticed only by
    // v3CompressEnd, so either call may report the -4.
    const int first_failure = outcome.code != 0 ? outcome.code : outcome.end;
    EXPECT_EQ(first_failure, -4) << "stream cut to " << kept << " bytes";
  }
}

TEST(Bzip2Stream, OverLimitOutputIsRefused) {
  const std::string input = mixedBytes(1000000);
  const std::string stream = bzip2Encode(input);
  struct Case {
    std::uint64_t limit;
    int code;
  };
  // A limit equal to the output size is still allowed, one byte less is not. Zero means that no
  // output is permitted, not that the limit is off.
  for (const Case c : {Case{input.size(), 0}, Case{input.size() - 1, kV3Bzip2OverLimit},
                       Case{0, kV3Bzip2OverLimit}}) {
    v3Bzip2DecodeLimit limit{c.limit};
    const Outcome outcome = runStream(kBzip2, kV3Decode, 0, stream, 0, &limit);
    EXPECT_EQ(outcome.code, c.code) << "limit " << c.limit;
    if (c.code == 0) {
      EXPECT_TRUE(outcome.output == input);
    }
    EXPECT_LE(outcome.output.size(), c.limit);
  }
}

TEST(Bzip2Stream, DecompressionBombStopsAtTheLimit) {
  v3Buffer buffer{};
  v3Stream stream{};
  ASSERT_EQ(initStream(buffer, stream, kBzip2, kV3Encode, 9), 0);
  const std::string zeros(1 << 20, '\0');
  // Feeding one 1 MiB block 64 times encodes 64 MiB without holding it all in memory.
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(v3Compress(&buffer, &stream, zeros.data(), zeros.size()), 0);
  ASSERT_EQ(v3CompressEnd(&buffer, &stream), 0);
  const std::string bomb = drain(buffer);
  v3BufferFree(&buffer);
  // Confirms the premise: less than 100000 bytes of input stand for 67108864 bytes of output.
  ASSERT_LT(bomb.size(), 100000u);

  v3Bzip2DecodeLimit limit{1 << 20};
  // The stream has been ended and the buffer freed, so both can be initialised again for decoding.
  ASSERT_EQ(initStream(buffer, stream, kBzip2, kV3Decode, 0, &limit), 0);
  EXPECT_EQ(v3Compress(&buffer, &stream, bomb.data(), bomb.size()), kV3Bzip2OverLimit);
  // The limit applies to what is stored, so the buffer never holds more than 1 MiB of the 64.
  EXPECT_LE(v3BufferLength(&buffer), limit.output_limit);
  EXPECT_EQ(stream.status, kV3StreamFailed);
  EXPECT_EQ(v3CompressEnd(&buffer, &stream), 0);
  v3BufferFree(&buffer);
}

TEST(Bzip2Stream, BytesAfterTheEndOfTheStreamAreIgnored) {
  const std::string input = mixedBytes(70000);
  const std::string stream = bzip2Encode(input) + "trailing bytes that are not bzip2";
  // The tail must cause no error, whether it arrives together with the end of the stream or in a
  // later call.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1000}}) {
    const Outcome outcome = runStream(kBzip2, kV3Decode, 0, stream, piece);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.end, 0);
    EXPECT_TRUE(outcome.output == input) << "in pieces of " << piece;
  }
}

TEST(Bzip2Stream, BlockSizeOutsideOneToNineIsRefused) {
  for (const int level : {0, 10}) {
    v3Buffer buffer{};
    v3Stream stream{};
    EXPECT_EQ(initStream(buffer, stream, kBzip2, kV3Encode, level), -5) << "level " << level;
    // A refused init leaves neither a coder nor buffer memory behind, so nothing needs freeing,
    // and the stream then answers like one that was never initialised.
    EXPECT_EQ(stream.coder_state, nullptr);
    EXPECT_EQ(buffer.memory, nullptr);
    EXPECT_EQ(v3Compress(&buffer, &stream, "x", 1), -2);
  }
}

TEST(Bzip2Stream, CorruptStreamFailsAndEndingItCloses) {
  v3Buffer buffer{};
  v3Stream stream{};
  ASSERT_EQ(initStream(buffer, stream, kBzip2, kV3Decode, 0), 0);
  const std::string garbage = "this is not a bzip2 stream at all";
  EXPECT_EQ(v3Compress(&buffer, &stream, garbage.data(), garbage.size()), -4);
  EXPECT_EQ(stream.status, kV3StreamFailed);
  // Once failed, the stream takes no more input: the same bytes now give -2 for the state, not -4
  // for the data.
  EXPECT_EQ(v3Compress(&buffer, &stream, garbage.data(), garbage.size()), -2);
  EXPECT_EQ(v3CompressEnd(&buffer, &stream), 0);
  EXPECT_EQ(stream.status, kV3StreamEnded);
  EXPECT_EQ(stream.coder_state, nullptr);
  v3BufferFree(&buffer);
}

TEST(StreamFramework, NeverInitialisedStream) {
  v3Buffer buffer{};
  v3Stream stream{};
  EXPECT_EQ(v3Compress(&buffer, &stream, "x", 1), -2);
  // Ending a stream without a coder is an error that marks it failed. Only the second call moves
  // it to ended, the same two steps runStream relies on.
  EXPECT_EQ(v3CompressEnd(&buffer, &stream), -2);
  EXPECT_EQ(stream.status, kV3StreamFailed);
  EXPECT_EQ(v3CompressEnd(&buffer, &stream), 0);
  EXPECT_EQ(stream.status, kV3StreamEnded);
}

TEST(StreamFramework, RefusesNullArgumentsAndUnknownModes) {
  v3Buffer buffer{};
  v3Stream stream{};
  EXPECT_EQ(initStream(buffer, stream, kBase64, 180, 0), -1);
  EXPECT_EQ(
      v3CompressInit(nullptr, &stream, v3Base64EncodeInit, v3Base64Encode, v3Base64EncodeEnd,
                     v3Base64DecodeInit, v3Base64Decode, v3Base64DecodeEnd, kV3Encode, 0, nullptr),
      -1);
  // Only the encoder's end function is null here; one missing function is enough for a refusal.
  EXPECT_EQ(
      v3CompressInit(&buffer, &stream, v3Base64EncodeInit, v3Base64Encode, nullptr,
                     v3Base64DecodeInit, v3Base64Decode, v3Base64DecodeEnd, kV3Encode, 0, nullptr),
      -1);
  // A stream that was never initialised would give -2, so -1 shows that the arguments are checked
  // before the state.
  EXPECT_EQ(v3Compress(nullptr, &stream, "x", 1), -1);
  EXPECT_EQ(v3Compress(&buffer, &stream, nullptr, 1), -1);
  EXPECT_EQ(v3CompressEnd(&buffer, nullptr), -1);
  EXPECT_EQ(stream.coder_state, nullptr);
}

TEST(StreamFramework, StreamWithACoderCannotBeInitialisedAgain) {
  v3Buffer buffer{};
  v3Stream stream{};
  ASSERT_EQ(initStream(buffer, stream, kBase64, kV3Encode, 0), 0);
  EXPECT_EQ(stream.status, kV3StreamReady);
  EXPECT_EQ(stream.mode, kV3Encode);
  void* coder = stream.coder_state;
  // Asks for another coder and the opposite mode, so any partial takeover would show. The "Zm9v"
  // below proves that the first Base64 encoder is still in place.
  EXPECT_EQ(initStream(buffer, stream, kBzip2, kV3Decode, 0), -2);
  EXPECT_EQ(stream.coder_state, coder);
  EXPECT_EQ(v3Compress(&buffer, &stream, "foo", 3), 0);
  EXPECT_EQ(stream.status, kV3StreamRunning);
  EXPECT_EQ(v3CompressEnd(&buffer, &stream), 0);
  EXPECT_EQ(drain(buffer), "Zm9v");
  v3BufferFree(&buffer);
}

TEST(StreamFramework, UsesABufferTheCallerCreated) {
  v3Buffer buffer{};
  // The buffer starts with the byte x. Init must keep both the contents and the capacity, so the
  // encoded text is appended and the result is "xZm8=".
  ASSERT_EQ(v3BufferCreate(&buffer, 86016, kV3BufferQueue, 20480, "x", 1), 0);
  v3Stream stream{};
  ASSERT_EQ(initStream(buffer, stream, kBase64, kV3Encode, 0), 0);
  EXPECT_EQ(buffer.capacity, 86016u);
  ASSERT_EQ(v3Compress(&buffer, &stream, "fo", 2), 0);
  ASSERT_EQ(v3CompressEnd(&buffer, &stream), 0);
  EXPECT_EQ(drain(buffer), "xZm8=");
  v3BufferFree(&buffer);
}

struct Base64Vector {
  std::string_view bytes;
  std::string_view text;
};

// RFC 4648, section 10.
constexpr Base64Vector kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, PublishedVectorsBothWays) {
  for (const Base64Vector& v : kRfc4648) {
    // Single-byte pieces split every group of three bytes or four characters across calls, so the
    // coder must keep the unfinished part.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      const Outcome encoded = runStream(kBase64, kV3Encode, 0, v.bytes, piece);
      EXPECT_EQ(encoded.end, 0);
      EXPECT_EQ(encoded.output, v.text) << "encoding \"" << v.bytes << "\" in pieces of " << piece;
      const Outcome decoded = runStream(kBase64, kV3Decode, 0, v.text, piece);
      EXPECT_EQ(decoded.end, 0);
      EXPECT_EQ(decoded.output, v.bytes) << "decoding \"" << v.text << "\" in pieces of " << piece;
    }
  }
}

TEST(Base64, FiftySevenBytesMakeOneLineOfSeventySixCharacters) {
  std::string line;
  // "YWFh" encodes three a's, and 19 groups cover 57 bytes in 76 characters. The next byte
  // continues on the same line, so no line break is inserted.
  for (int i = 0; i < 19; ++i) line += "YWFh";
  EXPECT_EQ(runStream(kBase64, kV3Encode, 0, std::string(57, 'a')).output, line);
  EXPECT_EQ(runStream(kBase64, kV3Encode, 0, std::string(58, 'a')).output, line + "YQ==");
  // Five bytes are one full group and two left over, which must wait for the next piece.
  EXPECT_EQ(runStream(kBase64, kV3Encode, 0, std::string(58, 'a'), 5).output, line + "YQ==");
}

TEST(Base64, DecodingSkipsBlanksLineBreaksAndForeignBytes) {
  for (const std::string_view text :
       {"Zm9vYmFy", "Zm9v\r\nYmFy\n", "Zm 9vY mFy", "\tZm9v\x80\xffYmFy*"}) {
    const Outcome outcome = runStream(kBase64, kV3Decode, 0, text);
    EXPECT_EQ(outcome.end, 0);
    EXPECT_EQ(outcome.output, "foobar") << "from \"" << text << "\"";
  }
}

TEST(Base64, PaddingShortensOnlyItsOwnGroup) {
  // The three groups decode to "f", "fo" and "foo". Padding therefore does not end the stream, and
  // joined encodings decode as one.
  const Outcome outcome = runStream(kBase64, kV3Decode, 0, "Zg==Zm8=Zm9v");
  EXPECT_EQ(outcome.end, 0);
  EXPECT_EQ(outcome.output, "ffofoo");
}

TEST(Base64, IncompleteGroupFailsAtTheEnd) {
  // "Zm9v" gives "foo", and the single Y left over could still be completed by a later call. Only
  // the end call can tell that nothing follows, and the finished group stays in the output.
  const Outcome outcome = runStream(kBase64, kV3Decode, 0, "Zm9vY");
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.end, -4);
  EXPECT_EQ(outcome.output, "foo");
}

TEST(Base64, LongInputRoundTrips) {
  const std::string input = mixedBytes(100003);
  const Outcome encoded = runStream(kBase64, kV3Encode, 0, input, 1001);
  // Every started group of three bytes takes four characters: 100005 / 3 * 4 = 133340, with the
  // one leftover byte padded.
  EXPECT_EQ(encoded.output.size(), (input.size() + 2) / 3 * 4);
  // 1001 is not a multiple of three and 333 not a multiple of four, so groups straddle the calls
  // in both directions.
  const Outcome decoded = runStream(kBase64, kV3Decode, 0, encoded.output, 333);
  EXPECT_EQ(decoded.end, 0);
  EXPECT_TRUE(decoded.output == input);
}

TEST(Base64, SelfTestPasses) { EXPECT_EQ(v3EncodeTest(), 0); }

}  // namespace
