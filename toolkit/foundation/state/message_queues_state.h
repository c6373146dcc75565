#pragma once
// The records of the error and warning queues: each queue's buffer of
// messages and counts, and the pair of queues with the log and echo settings.

#include <string>
#include <vector>

namespace vlt::toolkit {

// Messages lie back to back in the buffer, each with its NUL. The buffer's
// size is always `capacity`: 0 until the first message, then 1000, doubled
// whenever a message and its NUL do not fit.
struct MessageQueue {
  std::vector<char> buffer;
  int used = 0;
  int last = 0;    // offset of the last message
  int listed = 0;  // the first `listed` messages have been listed
  int capacity = 0;
  int new_messages = 0;
  int count = 0;
};

struct MessageQueues {
  MessageQueue errors;
  MessageQueue warnings;
  std::string log_path;
  // 0 no log; 1 the next logged message truncates the file; 2 and above append.
  int log_state = 0;
  bool echo = false;
};

}  // namespace vlt::toolkit
