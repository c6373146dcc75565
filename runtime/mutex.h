#pragma once
// The library's lock record. It initialises itself on its first lock (that
// first lock must not race with another first lock or with v3MutexFree).
// Not recursive.

#include <pthread.h>

#include <cstdint>

inline constexpr std::uint32_t kV3Initialised = 42;  // marks a ready lock, hash or coder record

struct v3Mutex {
  std::uint32_t state;  // kV3Initialised once initialised
  pthread_mutex_t mutex;
};

inline constexpr std::uint32_t kV3MutexTry = 13;   // do not wait
inline constexpr std::uint32_t kV3MutexWait = 14;  // wait until locked

int v3MutexLock(v3Mutex* lock, std::uint32_t mode);
int v3MutexUnlock(v3Mutex* lock);
void v3MutexFree(v3Mutex* lock);
