#include <cstdio>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace vlt::toolkit {

// The file is opened for each message and closed again, so the log is
// complete on disk whenever the process stops.
void log_message(MessageQueues& queues, const QueueWords& words, std::string_view text) {
  if (queues.log_state == 0) return;
  const char* mode = queues.log_state == 1 ? "w" : "a";
  if (queues.log_state == 1) queues.log_state = 2;
  const OwnedFile file(std::fopen(queues.log_path.c_str(), mode));
  if (!file) return;
  std::fputs(words.word, file.get());
  std::fputs(": ", file.get());
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::fputs("\n", file.get());
}

}  // namespace vlt::toolkit

int set_message_log_file(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  vlt::toolkit::MessageQueues& queues = vlt::toolkit::message_queues();
  queues.log_path = path;
  ++queues.log_state;
  return 1;
}
