#pragma once
// The error and warning queues. Toolkit code never stops on an error or a
// warning: it queues a message, which stays for the life of the process and
// can be listed later, copied to a log file and echoed as it arrives.

#include <cstddef>
#include <string_view>

#include "toolkit/foundation/state/message_queues_state.h"

namespace vlt::toolkit {

// Messages are stored cut to this many characters; the log and the echo get
// the whole text.
inline constexpr std::size_t kMessageWidth = 200;
inline constexpr int kFirstQueueCapacity = 1000;

// How a queue names itself in its messages and listings; the texts differ
// between the two queues in more than the word, so each is spelled out.
struct QueueWords {
  const char* word;         // "ERROR" or "WARNING": log prefix, lines, headings
  const char* zero_length;  // pushed as a warning instead of an empty text
  const char* truncated;    // pushed as a warning before a text is cut
  const char* none;         // full listing of an empty queue
  const char* none_new;     // new listing of an empty queue; null prints nothing
  const char* all_listed;   // new listing when every message has been listed
  const char* no_last;      // last message of an empty queue
};

extern const QueueWords kErrorWords;
extern const QueueWords kWarningWords;

MessageQueues& message_queues();

void push_message(MessageQueue& queue, const QueueWords& words, std::string_view text);
// Appends "WORD: text\n" to the log file, if one is set; a file that does
// not open is skipped.
void log_message(MessageQueues& queues, const QueueWords& words, std::string_view text);

void list_all(MessageQueue& queue, const QueueWords& words);
void list_new(MessageQueue& queue, const QueueWords& words);
void print_last(const MessageQueue& queue, const QueueWords& words);

}  // namespace vlt::toolkit

void push_error(const char* text);
int push_warning(const char* text);
void error_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int warning_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

int set_message_log_file(const char* path);
void message_echo_on();
void message_echo_off();

void list_errors();
void list_warnings();
void list_errors_then_warnings();
void list_warnings_then_errors();
void list_new_errors();
void list_new_warnings();
void print_last_error();
void print_last_warning();
[[noreturn]] void list_messages_and_exit();

int error_count();
int warning_count();
int errors_new();
int warnings_new();
int error_capacity();
int warning_capacity();
