#pragma once
// Threads: started with default attributes, never joined by the library.

#include <cstdint>

using v3ThreadFunction = void* (*)(void*);

int v3ThreadBegin(std::uint64_t* id, v3ThreadFunction function, void* argument);
std::uint64_t v3ThreadID();
std::uint8_t v3ThreadPriority(std::uint8_t level);
[[noreturn]] void v3ThreadEnd();
int v3ThreadTest();
