/*
 * Prints the stored error and warning messages to standard output. The public calls pick a queue
 * with its matching words and hand both to list_all, list_new or print_last, which deal with an
 * empty queue first; the two lists then go through print_listing. Listing changes the queue: it
 * moves listed up to count, so a later call for new messages starts after what was shown.
 * print_last leaves that state alone.
 */
#include <cstdio>
#include <cstring>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

namespace {

// Prints every message, or only those not yet listed, keeping their numbers
// in the queue, and marks the whole queue as listed.
void print_listing(MessageQueue& queue, const QueueWords& words, bool only_new) {
  std::fputs("\n", stdout);
  if (only_new)
    std::printf("NEW %s MESSAGES:\n", words.word);
  else
    std::printf("COMPLETE %s MESSAGE LIST:\n", words.word);
  const int first = only_new ? queue.listed : 0;
  std::size_t offset = 0;
  // Messages lie back to back, each ended by a zero byte, so skipped ones must be walked too to
  // find the next offset: "ab" and then "c" start at 0 and 3.
  for (int number = 0; number < queue.count; ++number) {
    const char* text = queue.buffer.data() + offset;
    if (number >= first) std::printf("%s #%d: %s\n", words.word, number, text);
    offset += std::strlen(text) + 1;
  }
  std::fputs("\n", stdout);
  queue.listed = queue.count;
  queue.new_messages = 0;
}

}  // namespace

void list_all(MessageQueue& queue, const QueueWords& words) {
  if (queue.count == 0) {
    std::fputs(words.none, stdout);
    return;
  }
  print_listing(queue, words, false);
}

void list_new(MessageQueue& queue, const QueueWords& words) {
  if (queue.count == 0) {
    if (words.none_new != nullptr) std::fputs(words.none_new, stdout);
    return;
  }
  // With 5 messages of which 3 are listed, numbers 3 and 4 are shown. A full listing counts as
  // well, so after list_all this branch is taken until another message arrives.
  if (queue.listed == queue.count) {
    std::fputs(words.all_listed, stdout);
    return;
  }
  print_listing(queue, words, true);
}

void print_last(const MessageQueue& queue, const QueueWords& words) {
  if (queue.count == 0) {
    std::fputs(words.no_last, stdout);
    return;
  }
  std::printf("LAST %s MESSAGE (#%d): %s\n", words.word, queue.count, queue.buffer.data() + queue.last);
}

}  // namespace vlt::toolkit

using vlt::toolkit::kErrorWords;
using vlt::toolkit::kWarningWords;
using vlt::toolkit::message_queues;

void list_errors() { vlt::toolkit::list_all(message_queues().errors, kErrorWords); }
void list_warnings() { vlt::toolkit::list_all(message_queues().warnings, kWarningWords); }

void list_errors_then_warnings() {
  list_errors();
  list_warnings();
}

void list_warnings_then_errors() {
  list_warnings();
  list_errors();
}

void list_new_errors() { vlt::toolkit::list_new(message_queues().errors, kErrorWords); }
void list_new_warnings() { vlt::toolkit::list_new(message_queues().warnings, kWarningWords); }
void print_last_error() { vlt::toolkit::print_last(message_queues().errors, kErrorWords); }
void print_last_warning() { vlt::toolkit::print_last(message_queues().warnings, kWarningWords); }

void list_messages_and_exit() {
  list_warnings_then_errors();
  vlt::toolkit::fatal_end(vlt::toolkit::kExitMessagesListed);
}
