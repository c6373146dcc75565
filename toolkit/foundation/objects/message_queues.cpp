/*
 * Stores messages in the error and warning queues and reports on their state. The printf-style
 * calls build the text, push_error and push_warning choose the queue, and push_message stores,
 * logs and echoes it. An empty or over-long text makes push_message call push_warning, so one call
 * can re-enter it and add to the warning queue first. Both queues live in the shared foundation
 * state.
 */
#include "toolkit/foundation/objects/message_queues.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

const QueueWords kErrorWords = {
    "ERROR",
    "zero length warning sent to error queue",
    "had to truncate an error message",
    "No error messages\n",
    nullptr,
    "NO NEW ERROR MESSAGES\n",
    "NO ERROR MESSAGES\n",
};

const QueueWords kWarningWords = {
    "WARNING",
    "zero length warning sent to warning queue",
    "had to truncate an warning message",
    "No warning messages\n",
    "No warnings messages\n",
    "NO NEW WARNINGS MESSAGES\n",
    "No warnings messages\n",
};

MessageQueues& message_queues() { return foundation_state().queues; }

namespace {

// One doubling always suffices: a stored message takes at most 201 bytes.
void make_room(MessageQueue& queue, std::size_t needed) {
  // The needed size includes the ending zero byte, and an exact fit does not grow: 990 used plus
  // 10 needed fills 1000, one byte more doubles it to 2000.
  if (static_cast<std::size_t>(queue.used) + needed <= static_cast<std::size_t>(queue.capacity)) return;
  const std::size_t next =
      queue.capacity == 0 ? kFirstQueueCapacity : 2 * static_cast<std::size_t>(queue.capacity);
  // The offsets are 32-bit; a buffer they cannot address counts as memory
  // that cannot be had.
  if (next > static_cast<std::size_t>(INT_MAX)) vq_memory_out_of_memory(next);
  try {
    queue.buffer.resize(next);
  } catch (const std::bad_alloc&) {
    vq_memory_out_of_memory(next);
  }
  queue.capacity = static_cast<int>(next);
}

}  // namespace

void push_message(MessageQueue& queue, const QueueWords& words, std::string_view text) {
  if (text.empty()) {
    push_warning(words.zero_length);
    return;
  }
  std::string_view stored = text;
  if (stored.size() > kMessageWidth) {
    // This must come before make_room and the write position: when the queue is the warning queue
    // itself, the nested push writes to the same buffer, moves used on and may reallocate it.
    push_warning(words.truncated);
    stored = stored.substr(0, kMessageWidth);
  }
  make_room(queue, stored.size() + 1);
  const auto at = queue.buffer.begin() + queue.used;
  *std::copy(stored.begin(), stored.end(), at) = '\0';

  MessageQueues& queues = message_queues();
  log_message(queues, words, text);
  if (queues.echo) std::fwrite(text.data(), 1, text.size(), stdout);

  // last keeps the start offset of this message and used the next free one: a first message of 3
  // characters leaves last at 0 and used at 4.
  queue.last = queue.used;
  queue.used += static_cast<int>(stored.size()) + 1;
  queue.new_messages = 1;
  ++queue.count;
}

}  // namespace vlt::toolkit

using vlt::toolkit::message_queues;

// A null text is taken as an empty one: it is refused with the zero-length warning.
void push_error(const char* text) {
  vlt::toolkit::push_message(message_queues().errors, vlt::toolkit::kErrorWords, text == nullptr ? "" : text);
}

// Returns the bytes used in the warning queue, not a number of messages. A null or empty text
// raises it too, because the zero-length warning is stored instead.
int push_warning(const char* text) {
  vlt::toolkit::push_message(message_queues().warnings, vlt::toolkit::kWarningWords,
                             text == nullptr ? "" : text);
  return message_queues().warnings.used;
}

void error_printf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = vlt::toolkit::format_text_v(format, arguments);
  va_end(arguments);
  // The text is already formatted and push_error takes it literally, so a percent sign that came
  // from an argument is not read as a format again.
  push_error(text.c_str());
}

int warning_printf(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = vlt::toolkit::format_text_v(format, arguments);
  va_end(arguments);
  return push_warning(text.c_str());
}

void message_echo_on() { message_queues().echo = true; }
void message_echo_off() { message_queues().echo = false; }

int error_count() { return message_queues().errors.count; }
int warning_count() { return message_queues().warnings.count; }
int errors_new() { return message_queues().errors.new_messages; }
int warnings_new() { return message_queues().warnings.new_messages; }
int error_capacity() { return message_queues().errors.capacity; }
int warning_capacity() { return message_queues().warnings.capacity; }
