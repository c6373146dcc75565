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
int v3SystemClock(v3S128* now);
