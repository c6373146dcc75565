/*
 * Gives the print engine its variadic entry points, for 8-bit and 16-bit format text. Each
 * function packs its arguments into a va_list and picks the destination by what it passes on: a
 * file, a buffer, or two nulls for standard output. The two buffer versions share one template
 * that adds the terminator. The result is the engine's character count, or 0 when a null check
 * stops the call early.
 */
#include <cstdarg>
#include <cstdio>

#include "runtime/print_engine.h"

namespace {

constexpr std::uint32_t kNarrow = 1;
constexpr std::uint32_t kWide = 2;

// At most size-1 characters, then the terminator after the last one.
template <typename Unit>
std::uint64_t printIntoBuffer(Unit* buffer, std::uint64_t size, const Unit* format, va_list arguments) {
  if (buffer == nullptr || size == 0) return 0;
  const std::uint32_t width = sizeof(Unit) == 1 ? kNarrow : kWide;
  // One unit is held back for the terminator: size 8 gives a limit of 7, so the terminator lands
  // at index 7 at the latest. Size 1 gives a limit of 0 and leaves an empty string.
  const std::uint64_t count = v3PrintEngine(nullptr, buffer, width, size - 1, format, arguments);
  buffer[count] = 0;
  return count;
}

}  // namespace

std::uint64_t v3Print(const char* format, ...) {
  if (format == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = v3PrintEngine(nullptr, nullptr, kNarrow, kV3PrintNoLimit, format, arguments);
  va_end(arguments);
  std::fflush(stdout);
  return count;
}

std::uint64_t v3PrintW(const char16_t* format, ...) {
  if (format == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = v3PrintEngine(nullptr, nullptr, kWide, kV3PrintNoLimit, format, arguments);
  va_end(arguments);
  // With a null argument fflush flushes all open output streams, not just stdout.
  std::fflush(nullptr);
  return count;
}

std::uint64_t v3PrintString(char* buffer, std::uint64_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = printIntoBuffer(buffer, size, format, arguments);
  va_end(arguments);
  return count;
}

std::uint64_t v3PrintStringW(char16_t* buffer, std::uint64_t size, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = printIntoBuffer(buffer, size, format, arguments);
  va_end(arguments);
  return count;
}

std::uint64_t v3PrintFile(v3File* file, const char* format, ...) {
  if (file == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = v3PrintEngine(file, nullptr, kNarrow, kV3PrintNoLimit, format, arguments);
  va_end(arguments);
  return count;
}

std::uint64_t v3PrintFileW(v3File* file, const char16_t* format, ...) {
  if (file == nullptr) return 0;
  va_list arguments;
  va_start(arguments, format);
  const std::uint64_t count = v3PrintEngine(file, nullptr, kWide, kV3PrintNoLimit, format, arguments);
  va_end(arguments);
  return count;
}
