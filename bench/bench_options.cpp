/*
 * Turns the command line into a BenchOptions, and one case back into a child's arguments.
 * parseOptions starts from the defaults, lets each option replace its field and checks the step,
 * call and round counts at the end. threadCounts settles which counts this machine can time.
 * childArguments writes the form parseOptions reads, so the two have to change together.
 */
#include "bench/bench_options.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace vlt_bench {
namespace {

constexpr std::string_view kUsage =
    "options: --sizes N,N,...  --threads T,T,... (0 = all cores)  --steps S  --calls C  --warmup W  --rounds R";

int number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test is what refuses "8x".
  // An empty text and a value too large for int set error. 0 passes, as threads use it for all
  // cores.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    throw std::invalid_argument("not a count: '" + std::string(text) + "'\n" + std::string(kUsage));
  }
  return value;
}

std::vector<int> numbers(std::string_view text) {
  std::vector<int> values;
  while (true) {
    const std::size_t comma = text.find(',');
    // With no comma left, substr(0, npos) takes the whole rest. A trailing comma leaves an empty
    // last item, which number refuses.
    values.push_back(number(text.substr(0, comma)));
    if (comma == std::string_view::npos) return values;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

BenchOptions parseOptions(int argc, char** argv) {
  BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // The one option without a value, so it is handled before a following word is demanded.
    if (option == "--child") {
      options.child = true;
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument(std::string(kUsage));
    const std::string_view value = argv[++i];
    if (option == "--sizes") {
      options.sizes = numbers(value);
    } else if (option == "--threads") {
      options.threads = numbers(value);
    } else if (option == "--steps") {
      options.steps = number(value);
    } else if (option == "--calls") {
      options.calls = number(value);
    } else if (option == "--warmup") {
      options.warmup = number(value);
    } else if (option == "--rounds") {
      options.rounds = number(value);
    } else if (option == "--gromacs") {
      options.gromacs = value;
    } else {
      throw std::invalid_argument("unknown option '" + std::string(option) + "'\n" + std::string(kUsage));
    }
  }
  if (options.steps < 1 || options.calls < 1 || options.rounds < 1)
    throw std::invalid_argument("steps, calls and rounds must be at least 1");
  return options;
}

std::vector<int> threadCounts(const BenchOptions& options, int cores) {
  // On 6 cores the defaults give 1, 2, 4, 6: 8 is too many and 0 becomes 6. On 4 cores the 0
  // becomes a second 4 and is dropped.
  std::vector<int> wanted = options.threads.empty() ? std::vector<int>{1, 2, 4, 8, 0} : options.threads;
  std::vector<int> counts;
  for (int t : wanted) {
    if (t == 0) t = cores;
    if (t <= cores && std::find(counts.begin(), counts.end(), t) == counts.end()) counts.push_back(t);
  }
  return counts;
}

std::vector<std::string> childArguments(const BenchOptions& options, int waters, int threads) {
  // Rounds are left out because the parent does the repeating.
  return {"--child",
          "--sizes", std::to_string(waters),
          "--threads", std::to_string(threads),
          "--steps", std::to_string(options.steps),
          "--calls", std::to_string(options.calls),
          "--warmup", std::to_string(options.warmup)};
}

}  // namespace vlt_bench
