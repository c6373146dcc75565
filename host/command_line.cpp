#include "host/command_line.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/core_log.h"
#include "host/core_shutdown.h"
#include "host/host_state.h"
#include "host/shutdown_codes.h"
#include "runtime/bounded_strings.h"
#include "runtime/processes.h"

namespace vlt {

namespace {

// Longer than every option name, so only an exact match compares equal.
constexpr std::uint64_t kOptionCompareLength = 16;

bool isOption(const char* argument, const char* name) {
  return v3StrCompare(argument, name, kOptionCompareLength) == 0;
}

[[noreturn]] void printVersion() {
  std::fprintf(stderr, "%.99s Version %.2f\nBuilt %.99s\n", kCoreTitle, CoreVersionNumber(), kBuildDate);
  v3ProcessEnd(kNoArgumentsExit);
}

// The message names the option, e.g. "Error: -dir must be followed by an argument\n".
[[noreturn]] void missingValue(const char* option) {
  std::printf("Error: %s must be followed by an argument\n", option);
  v3ProcessEnd(BAD_ARGUMENTS);
}

// The log is not open yet, so the reason goes where the other option errors go.
[[noreturn]] void tooLong(const char* option, std::size_t limit) {
  std::printf("Error: the value of %s is longer than %zu characters\n", option, limit);
  std::fflush(stdout);
  CoreShutdown(BAD_ARGUMENTS);
}

// The value of the option at index, or the end of the process when it is the last argument.
const char* valueOf(int count, char** arguments, int& index) {
  if (index + 1 >= count) missingValue(arguments[index]);
  return arguments[++index];
}

// A decimal integer as strtol reads it, held within int.
int decimalValue(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// The small offset keeps the two decimals from rounding down.
double CoreVersionNumber() { return (std::atof(kCoreVersionText) + 0.003) / 100.0; }

int ParseArguments(int count, char** arguments) {
  if (count < 2) printVersion();
  HostState& host = Host();
  bool suffix_given = false;
  bool delete_mode = false;
  for (int i = 1; i < count; ++i) {
    const char* argument = arguments[i];
    if (isOption(argument, "-dir")) {
      const char* value = valueOf(count, arguments, i);
      if (std::strlen(value) > kMaxDirectoryLength) tooLong("-dir", kMaxDirectoryLength);
      host.names.directory = value;
    } else if (isOption(argument, "-suffix")) {
      const char* value = valueOf(count, arguments, i);
      if (std::strlen(value) > kMaxSuffixLength) tooLong("-suffix", kMaxSuffixLength);
      host.names.suffix = value;
      suffix_given = true;
    } else if (isOption(argument, "-cleanup")) {
      delete_mode = true;
      CoreLog("Deleting work files for given suffix...\n");
    } else if (isOption(argument, "-echo")) {
      host.echo = true;
    } else if (isOption(argument, "-nice")) {
      host.nice_value = decimalValue(valueOf(count, arguments, i));
    } else {
      PrintUsage();
    }
  }
  if (!suffix_given) {
    std::printf("Error: Must provide suffix for core working files\n");
    PrintUsage();
  }
  return delete_mode ? 0 : 1;
}

void PrintUsage() {
  std::printf("\nUsage:   vltcore [-mode]\n\n");
  std::printf("Mode:       -dir x      Use work files from the directory x\n");
  std::printf("            -suffix y   Use the y suffix for work files\n");
  std::printf("            -cleanup    Delete all work files with the given suffix\n");
  std::printf("            -echo       Echo output to standard output\n");
  std::printf("            -nice x     Nice the process to level x\n");
  v3ProcessEnd(BAD_ARGUMENTS);
}

}  // namespace vlt
