/*
 * Turns the interrupt and terminate signals into plain calls of a handler on a dedicated detached
 * thread. They are blocked first because new threads inherit the mask; call this before starting
 * other threads, or those could still take the signals directly.
 */
#include <pthread.h>
#include <signal.h>

#include "runtime/clock_and_signals.h"

namespace {

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, static_cast<int>(kV3SignalInterrupt));
  sigaddset(&set, static_cast<int>(kV3SignalTerminate));
  return set;
}

void* takeSignals(void* argument) {
  const auto handler = reinterpret_cast<v3SignalHandler>(argument);
  const sigset_t set = handledSignals();
  for (;;) {
    int signal = 0;
    // The handler runs as ordinary thread code, so it is not limited to async-signal-safe
    // functions.
    if (sigwait(&set, &signal) == 0) handler(signal);
  }
  return nullptr;
}

}  // namespace

int v3SignalThread(v3SignalHandler handler) {
  if (handler == nullptr) return -1;
  const sigset_t set = handledSignals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return -1;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int created =
      pthread_create(&thread, &attributes, takeSignals, reinterpret_cast<void*>(handler));
  pthread_attr_destroy(&attributes);
  return created == 0 ? 0 : -1;
}
