#pragma once
// Processes: id, priority level (0 lowest to 255 highest, mapped onto nice
// values), spawning without waiting, signals and the end of the process.

#include <cstdint>

int v3LevelToNice(std::uint8_t level);
std::uint8_t v3NiceToLevel(int nice);

std::uint64_t v3ProcessID();
std::uint8_t v3ProcessPriority(std::uint8_t level);
// The program's arguments follow the path as further const char* arguments,
// ending with a null pointer.
int v3ProcessSpawn(std::uint64_t* id, const char* path, ...);
int v3ProcessSignal(std::uint64_t id, std::uint32_t signal);
[[noreturn]] void v3ProcessEnd(std::uint32_t code);
