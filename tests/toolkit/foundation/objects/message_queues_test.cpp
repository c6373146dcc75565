/*
 * Exercises the error and warning queues, which store texts back to back in one growing buffer per
 * queue and can also log and echo them. A pushed text is checked for being empty or too long,
 * which may queue a warning first, and is then stored cut while the log and the echo get it whole.
 * The listings read the stored text back, and the complete and new ones also mark a queue as seen.
 * The tests compare captured output, log contents and byte counts, starting from state that the
 * fixture resets.
 */
#include "toolkit/foundation/objects/message_queues.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "toolkit/foundation/state/foundation_state.h"

namespace {

using vlt::toolkit::foundation_state;

using vlt_test::printed;

class MessageQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    ASSERT_TRUE(dir_.ok());
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  vlt_test::TempDir dir_;
};

TEST_F(MessageQueuesTest, LongTextIsStoredCutButLoggedAndEchoedWhole) {
  const std::string log = dir_ / "messages.log";
  ASSERT_EQ(set_message_log_file(log.c_str()), 1);
  message_echo_on();
  const std::string text(150, 'a');
  // 250 characters in all, so the stored part is the 150 a's and the first 50 b's.
  const std::string long_text = text + std::string(100, 'b');

  const std::string echo = printed([&] { push_error(long_text.c_str()); });

  // The truncation warning is queued (and echoed) before the error itself.
  EXPECT_EQ(echo, "had to truncate an error message" + long_text);
  EXPECT_EQ(error_count(), 1);
  EXPECT_EQ(warning_count(), 1);
  // 200 stored characters and their NUL.
  EXPECT_EQ(foundation_state().queues.errors.used, 201);
  EXPECT_EQ(vlt_test::readFile(log), "WARNING: had to truncate an error message\nERROR: " + long_text + "\n");
  message_echo_off();
  EXPECT_EQ(printed(print_last_error),
            "LAST ERROR MESSAGE (#1): " + long_text.substr(0, 200) + "\n");
  EXPECT_EQ(printed(print_last_warning), "LAST WARNING MESSAGE (#1): had to truncate an error message\n");
}

TEST_F(MessageQueuesTest, CutHappensAbove200Characters) {
  struct Case {
    std::size_t length;
    int stored_bytes;
    int warnings;
  };
  for (const Case c : {Case{199, 200, 0}, Case{200, 201, 0}, Case{201, 201, 1}}) {
    // Without this the counts and used bytes of the previous case would add up.
    vlt::toolkit::reset_foundation_state();
    const int used = push_warning(std::string(c.length, 'w').c_str());
    // The notice about the cut goes into the same warning queue, so its bytes count too; sizeof
    // includes the NUL. For 201 characters that makes 35 + 201 = 236 bytes used.
    const int truncation_bytes = c.warnings * static_cast<int>(sizeof "had to truncate an warning message");
    EXPECT_EQ(used, truncation_bytes + c.stored_bytes) << c.length;
    EXPECT_EQ(warning_count(), 1 + c.warnings) << c.length;
  }
}

TEST_F(MessageQueuesTest, EmptyTextsAreReplacedByAWarning) {
  // An empty or null error text leaves the error queue alone and queues a warning instead.
  push_error("");
  push_error(nullptr);
  EXPECT_EQ(error_count(), 0);
  EXPECT_EQ(warning_count(), 2);
  EXPECT_EQ(printed(print_last_warning), "LAST WARNING MESSAGE (#2): zero length warning sent to error queue\n");

  const int used = warning_printf("%s", "");
  // The return value is the number of bytes used in the whole queue, not the length of this
  // message.
  EXPECT_EQ(used, foundation_state().queues.warnings.used);
  EXPECT_EQ(printed(print_last_warning),
            "LAST WARNING MESSAGE (#3): zero length warning sent to warning queue\n");
}

TEST_F(MessageQueuesTest, PrintfFormsFormatTheirArguments) {
  error_printf("value %d of %s", 7, "x");
  EXPECT_EQ(printed(print_last_error), "LAST ERROR MESSAGE (#1): value 7 of x\n");
  const int used = warning_printf("%03d|%c", 7, 'q');
  // Five characters and the NUL. It equals the queue's used bytes only because this is the first
  // warning.
  EXPECT_EQ(used, static_cast<int>(sizeof "007|q"));
  EXPECT_EQ(printed(print_last_warning), "LAST WARNING MESSAGE (#1): 007|q\n");
  // Formatted text of any length is accepted, then cut like any other.
  error_printf("%s", std::string(300, 'z').c_str());
  EXPECT_EQ(error_count(), 2);
  // The second warning is the notice that the text of 300 characters was cut.
  EXPECT_EQ(warning_count(), 2);
}

TEST_F(MessageQueuesTest, LogIsTruncatedByTheFirstMessageThenAppended) {
  const std::string log = dir_ / "messages.log";
  vlt_test::writeFile(log, "from an earlier run\n");
  EXPECT_EQ(set_message_log_file(""), 0);
  EXPECT_EQ(set_message_log_file(nullptr), 0);
  ASSERT_EQ(set_message_log_file(log.c_str()), 1);
  EXPECT_EQ(vlt_test::readFile(log), "from an earlier run\n");  // nothing happens until a message

  // The percent signs must come out as plain text. Used as a format, %s and %n would read
  // arguments that nobody passed.
  push_error("first 100% %s %n");
  push_warning("second");
  EXPECT_EQ(vlt_test::readFile(log), "ERROR: first 100% %s %n\nWARNING: second\n");

  // Setting the file again only raises the state: it never truncates again.
  ASSERT_EQ(set_message_log_file(log.c_str()), 1);
  push_error("third");
  EXPECT_EQ(vlt_test::readFile(log), "ERROR: first 100% %s %n\nWARNING: second\nERROR: third\n");
}

TEST_F(MessageQueuesTest, UnopenableLogIsSkippedAndTheMessageStillQueued) {
  // The path is accepted although its directory doesn't exist, since the file is opened only when
  // a message arrives.
  ASSERT_EQ(set_message_log_file((dir_ / "missing/messages.log").c_str()), 1);
  push_error("kept");
  EXPECT_EQ(error_count(), 1);
  EXPECT_EQ(foundation_state().queues.log_state, 2);
  EXPECT_FALSE(vlt_test::exists(dir_ / "missing"));
}

TEST_F(MessageQueuesTest, EchoPrintsTheTextUnchangedOnlyWhileOn) {
  message_echo_on();
  EXPECT_EQ(printed([] { push_warning("50% %d\n"); }), "50% %d\n");
  message_echo_off();
  EXPECT_EQ(printed([] { push_warning("quiet"); }), "");
}

TEST_F(MessageQueuesTest, ListingsOfEmptyQueues) {
  // Pairs each listing with its text for an untouched queue. The wordings differ between
  // functions, and list_new_errors prints nothing at all, so they can't be derived from one
  // another.
  const struct {
    void (*operation)();
    const char* expected;
  } cases[] = {
      {list_errors, "No error messages\n"},          {list_warnings, "No warning messages\n"},
      {list_new_errors, ""},                         {list_new_warnings, "No warnings messages\n"},
      {print_last_error, "NO ERROR MESSAGES\n"},     {print_last_warning, "No warnings messages\n"},
      {list_errors_then_warnings, "No error messages\nNo warning messages\n"},
      {list_warnings_then_errors, "No warning messages\nNo error messages\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed(c.operation), c.expected);
}

TEST_F(MessageQueuesTest, NewWarningsKeepTheirNumbers) {
  push_warning("a");
  push_warning("50% %s %n");
  push_warning("c");
  // A flag, not a count: it is 1 with three unseen warnings.
  EXPECT_EQ(warnings_new(), 1);
  EXPECT_EQ(printed(list_warnings),
            "\nCOMPLETE WARNING MESSAGE LIST:\nWARNING #0: a\nWARNING #1: 50% %s %n\nWARNING #2: c\n\n");
  // The complete listing also marks its messages as seen, so the listing of new ones has nothing
  // left.
  EXPECT_EQ(warnings_new(), 0);
  EXPECT_EQ(printed(list_new_warnings), "NO NEW WARNINGS MESSAGES\n");

  push_warning("d");
  EXPECT_EQ(warnings_new(), 1);
  // A new message keeps its position in the whole queue, so the fourth warning is #3 even when
  // listed alone.
  EXPECT_EQ(printed(list_new_warnings), "\nNEW WARNING MESSAGES:\nWARNING #3: d\n\n");
  EXPECT_EQ(warnings_new(), 0);
  EXPECT_EQ(printed(list_new_warnings), "NO NEW WARNINGS MESSAGES\n");
  EXPECT_EQ(printed(list_warnings),
            "\nCOMPLETE WARNING MESSAGE LIST:\nWARNING #0: a\nWARNING #1: 50% %s %n\nWARNING #2: c\nWARNING #3: d\n\n");
}

TEST_F(MessageQueuesTest, NewErrorsAndTheLastError) {
  push_error("one");
  push_error("two");
  EXPECT_EQ(printed(list_new_errors), "\nNEW ERROR MESSAGES:\nERROR #0: one\nERROR #1: two\n\n");
  EXPECT_EQ(printed(list_new_errors), "NO NEW ERROR MESSAGES\n");
  push_error("three");
  EXPECT_EQ(errors_new(), 1);
  // The last message is numbered by the count, the listing from 0.
  EXPECT_EQ(printed(print_last_error), "LAST ERROR MESSAGE (#3): three\n");
  // Printing the last error doesn't mark it as seen; the complete listing below does.
  EXPECT_EQ(errors_new(), 1);
  EXPECT_EQ(printed(list_errors), "\nCOMPLETE ERROR MESSAGE LIST:\nERROR #0: one\nERROR #1: two\nERROR #2: three\n\n");
  EXPECT_EQ(printed(list_new_errors), "NO NEW ERROR MESSAGES\n");
}

TEST_F(MessageQueuesTest, CombinedListingsKeepTheirOrder) {
  push_error("e");
  push_warning("w");
  const std::string errors = "\nCOMPLETE ERROR MESSAGE LIST:\nERROR #0: e\n\n";
  const std::string warnings = "\nCOMPLETE WARNING MESSAGE LIST:\nWARNING #0: w\n\n";
  EXPECT_EQ(printed(list_errors_then_warnings), errors + warnings);
  EXPECT_EQ(printed(list_warnings_then_errors), warnings + errors);
}

TEST_F(MessageQueuesTest, BufferDoublesWhenTheNulWouldNotFit) {
  // A queue has no buffer until its first message, which brings 1000 bytes.
  EXPECT_EQ(error_capacity(), 0);
  EXPECT_EQ(warning_capacity(), 0);
  struct Case {
    std::size_t last_length;
    int capacity;
  };
  // Four messages of 199 characters take 800 bytes; the fifth fills the
  // buffer exactly with its NUL (199) or all but the NUL (200).
  for (const Case c : {Case{199, 1000}, Case{200, 2000}}) {
    vlt::toolkit::reset_foundation_state();
    std::string expected = "\nCOMPLETE ERROR MESSAGE LIST:\n";
    for (int n = 0; n < 5; ++n) {
      // A different letter per message makes a mixed-up or damaged text show in the listing.
      const std::string text(n < 4 ? 199 : c.last_length, static_cast<char>('a' + n));
      push_error(text.c_str());
      if (n == 0) {
        EXPECT_EQ(error_capacity(), 1000);
      }
      expected += "ERROR #" + std::to_string(n) + ": " + text + "\n";
    }
    // 800 + 199 + 1 = 1000 bytes just fit, while 800 + 200 + 1 = 1001 double the buffer.
    EXPECT_EQ(error_capacity(), c.capacity) << c.last_length;
    EXPECT_EQ(foundation_state().queues.errors.used, 801 + static_cast<int>(c.last_length));
    // In the second case this listing is read after the growth, so it also shows that the earlier
    // messages were carried over.
    EXPECT_EQ(printed(list_errors), expected + "\n");
    // The queues grow separately, so filling the errors leaves the warnings without a buffer.
    EXPECT_EQ(warning_capacity(), 0);
  }
}

TEST_F(MessageQueuesTest, FullBufferDoublesForTheNextMessage) {
  for (int n = 0; n < 5; ++n) push_warning(std::string(199, 'f').c_str());
  ASSERT_EQ(warning_capacity(), 1000);
  ASSERT_EQ(foundation_state().queues.warnings.used, 1000);
  // The buffer is exactly full with 5 * 200 bytes, so even one character and its NUL need the
  // larger one.
  EXPECT_EQ(push_warning("g"), 1002);
  EXPECT_EQ(warning_capacity(), 2000);
}

TEST_F(MessageQueuesTest, ListMessagesAndExitListsWarningsFirstThenEnds) {
  push_error("e");
  push_warning("w");
  // The death test matches only what the child writes to standard error, while the listing goes to
  // standard output, so the child points the latter at the former. Flushing first sends text
  // already buffered to the old target and keeps it out of the match.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        list_messages_and_exit();
      },
      ::testing::ExitedWithCode(1), "WARNING #0: w\n\n\nCOMPLETE ERROR MESSAGE LIST:\nERROR #0: e\n");
}

}  // namespace
