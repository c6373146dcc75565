/*
 * Wraps POSIX threads behind integer ids and plain return codes, and tests whether a scheduling
 * priority would be accepted.
 */
#include "runtime/threads.h"

#include <pthread.h>
#include <sched.h>

#include "runtime/processes.h"

namespace {

// The cast needs pthread_t to be an integer type, as it is on Linux.
std::uint64_t toId(pthread_t thread) { return static_cast<std::uint64_t>(thread); }

// Only asks whether the default scheduling policy accepts the priority on a
// throw-away attribute object; no thread's priority changes.
int replaceDefaultPriority(int priority) {
  pthread_attr_t attributes;
  int code = pthread_attr_init(&attributes);
  if (code != 0) return code;
  sched_param parameters{};
  code = pthread_attr_getschedparam(&attributes, &parameters);
  if (code == 0 && parameters.sched_priority != priority) {
    parameters.sched_priority = priority;
    code = pthread_attr_setschedparam(&attributes, &parameters);
  }
  // Reached whether or not the calls above succeeded, so initialised attributes are released on
  // both roads.
  pthread_attr_destroy(&attributes);
  return code;
}

}  // namespace

int v3ThreadBegin(std::uint64_t* id, v3ThreadFunction function, void* argument) {
  if (id == nullptr) return -1;
  *id = 0;
  if (function == nullptr) return -1;
  pthread_t thread;
  // The new thread may run before the id is stored below, so it should ask v3ThreadID for its own.
  // On failure no thread exists and the argument stays with the caller.
  if (pthread_create(&thread, nullptr, function, argument) != 0) return -1;
  *id = toId(thread);
  return 0;
}

std::uint64_t v3ThreadID() { return toId(pthread_self()); }

std::uint8_t v3ThreadPriority(std::uint8_t level) {
  const int code = level == 0 ? 0 : replaceDefaultPriority(v3NiceToLevel(level));
  return v3NiceToLevel(code);
}

void v3ThreadEnd() { pthread_exit(nullptr); }
