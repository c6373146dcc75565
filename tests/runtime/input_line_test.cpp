/*
 * Checks v3InputLine by putting a pipe in the place of standard input. StdinFrom fills the pipe,
 * closes its writing end and restores the old input when destroyed, while readLine collects the
 * returned count and the stored text. Since the pipe is no terminal, no echo handling is tested.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "runtime/file_operations.h"

namespace {

// All bits set cannot be taken for a line length, so the end of input stays distinct from an empty
// line, which returns 0.
constexpr std::uint64_t kEndOfInput = std::numeric_limits<std::uint64_t>::max();

// Standard input replaced by a pipe that holds text and then ends.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& text) : saved_(::dup(STDIN_FILENO)) {
    int ends[2];
    if (saved_ < 0 || ::pipe(ends) != 0) return;
    // The whole text is written before anything reads it, so it must fit in the pipe's own buffer
    // or the write would block. Closing both original ends afterwards leaves standard input as the
    // only reader and lets it meet the end of input after the text.
    ok_ = ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
          ::dup2(ends[0], STDIN_FILENO) == STDIN_FILENO;
    ::close(ends[0]);
    ::close(ends[1]);
  }
  ~StdinFrom() {
    // A negative value means the first dup failed and standard input was never replaced.
    if (saved_ < 0) return;
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

  bool ok() const { return ok_; }

 private:
  int saved_;
  bool ok_ = false;
};

struct Line {
  std::uint64_t result;
  std::string text;
};

// The size must not exceed the 64 bytes of the local buffer. The filler keeps a stale zero byte
// from passing for the terminator that the function has to write.
Line readLine(std::uint64_t size, std::uint32_t mode = 0) {
  char buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), 'J');
  const std::uint64_t result = v3InputLine(buffer, size, mode);
  return {result, std::string(buffer)};
}

TEST(InputLine, ReadsOneLineAtATimeWithoutTheNewline) {
  const StdinFrom input("hello\nworld\n");
  ASSERT_TRUE(input.ok());
  const Line first = readLine(16);
  EXPECT_EQ(first.result, 5u);
  EXPECT_EQ(first.text, "hello");
  const Line second = readLine(16, 1);  // no terminal: echo mode makes no difference
  EXPECT_EQ(second.result, 5u);
  EXPECT_EQ(second.text, "world");
  const Line end = readLine(16);
  EXPECT_EQ(end.result, kEndOfInput);
  EXPECT_EQ(end.text, "");
}

// The size counts the terminating zero, so 6 stores "abcde" and 7 is the first to hold all six
// letters. Size 1 stores nothing, yet the line is still consumed.
TEST(InputLine, LongLinesAreCutAndTheRestOfTheLineDropped) {
  const struct {
    std::uint64_t size;
    std::uint64_t stored;
    std::string text;
  } cases[] = {{1, 0, ""}, {3, 2, "ab"}, {6, 5, "abcde"}, {7, 6, "abcdef"}, {40, 6, "abcdef"}};
  for (const auto& c : cases) {
    const StdinFrom input("abcdef\nnext\n");
    ASSERT_TRUE(input.ok());
    const Line cut = readLine(c.size);
    EXPECT_EQ(cut.result, c.stored) << c.size;
    EXPECT_EQ(cut.text, c.text) << c.size;
    EXPECT_EQ(readLine(16).text, "next") << c.size;
  }
}

TEST(InputLine, EmptyLineIsNotTheEndOfInput) {
  const StdinFrom input("\nlast");
  ASSERT_TRUE(input.ok());
  const Line empty = readLine(16);
  EXPECT_EQ(empty.result, 0u);
  EXPECT_EQ(empty.text, "");
  const Line last = readLine(16);  // ended by the end of input, not a newline
  EXPECT_EQ(last.result, 4u);
  EXPECT_EQ(last.text, "last");
}

TEST(InputLine, EndOfInputAtOnceGivesAllOnes) {
  const StdinFrom input("");
  ASSERT_TRUE(input.ok());
  const Line end = readLine(16);
  EXPECT_EQ(end.result, kEndOfInput);
  EXPECT_EQ(end.text, "");
}

TEST(InputLine, NullBufferOrSizeZeroReadsNothing) {
  const StdinFrom input("kept\n");
  ASSERT_TRUE(input.ok());
  EXPECT_EQ(v3InputLine(nullptr, 16, 0), 0u);
  char buffer[4] = {'J', 'J', 'J', 'J'};
  // Size 0 leaves no room even for the terminator, so the buffer stays untouched, and the line is
  // still there for the read below.
  EXPECT_EQ(v3InputLine(buffer, 0, 0), 0u);
  EXPECT_EQ(buffer[0], 'J');
  EXPECT_EQ(readLine(16).text, "kept");
}

}  // namespace
