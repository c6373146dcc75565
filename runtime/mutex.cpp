/*
 * Guards a pthread mutex with a state marker: locking sets the mutex up when the marker is absent,
 * unlocking then fails, and freeing does nothing. Freeing clears the marker, so a later lock
 * initialises again.
 */
#include "runtime/mutex.h"

int v3MutexLock(v3Mutex* lock, std::uint32_t mode) {
  if (lock == nullptr) return -1;
  if (lock->state != kV3Initialised) {
    pthread_mutex_init(&lock->mutex, nullptr);
    lock->state = kV3Initialised;
  }
  switch (mode) {
    case kV3MutexWait:
      return pthread_mutex_lock(&lock->mutex) == 0 ? 0 : -1;
    case kV3MutexTry:
      // A lock that is already held also gives -1, like a real error.
      return pthread_mutex_trylock(&lock->mutex) == 0 ? 0 : -1;
    default:
      return -1;
  }
}

int v3MutexUnlock(v3Mutex* lock) {
  if (lock == nullptr || lock->state != kV3Initialised) return -1;
  return pthread_mutex_unlock(&lock->mutex) == 0 ? 0 : -1;
}

void v3MutexFree(v3Mutex* lock) {
  if (lock == nullptr || lock->state != kV3Initialised) return;
  pthread_mutex_destroy(&lock->mutex);
  lock->state = 0;
}
