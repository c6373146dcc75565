#pragma once
// Sleeping, yielding, signal registration and the library clock.

#include <cstdint>

#include "runtime/int128.h"

inline constexpr std::uint32_t kV3SignalInterrupt = 2;
inline constexpr std::uint32_t kV3SignalKill = 9;
inline constexpr std::uint32_t kV3SignalTerminate = 15;
inline constexpr std::uint32_t kV3SignalChildEnded = 17;

using v3SignalHandler = void (*)(int);

int v3Sleep(std::uint32_t milliseconds);
int v3Yield();
int v3SignalRegister(std::uint32_t signal, v3SignalHandler handler);
// Blocks signals 2 and 15 in the calling thread, and so in every thread it
// starts afterwards, and starts a thread that takes them one at a time and
// calls the handler there, where it may log, sleep or end the process. Call
// it before starting any other thread. 0, or -1.
int v3SignalThread(v3SignalHandler handler);
int v3SystemClock(v3S128* now);
