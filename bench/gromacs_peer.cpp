#include "bench/gromacs_peer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench/child_process.h"
#include "bench/gromacs_input.h"
#include "bench/scratch_directory.h"

namespace vlt_bench {
namespace {

constexpr std::string_view kPerformanceTag = "Performance:";
constexpr std::string_view kFatalTag = "Fatal error:";
constexpr double kFemtosecondsPerNs = 1e6;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kFemtosecondsPerPs = 1000.0;
constexpr std::size_t kMostMessageBytes = 2000;

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Lines joined by spaces, runs of blanks made one.
std::string oneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == '\n' || c == ' ' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GROMACS's own account of a failure: its ERROR and WARNING paragraphs
// (grompp stops at a warning) and the one after "Fatal error:", else the
// end of what it printed.
std::string gromacsMessage(std::string_view output) {
  std::string message;
  for (std::size_t at = 0; at < output.size();) {
    std::size_t end = output.find("\n\n", at);
    if (end == std::string_view::npos) end = output.size();
    std::string_view paragraph = output.substr(at, end - at);
    at = end + 2;
    paragraph.remove_prefix(std::min(paragraph.find_first_not_of('\n'), paragraph.size()));
    const bool fatal = paragraph.starts_with(kFatalTag);
    if (fatal) paragraph.remove_prefix(kFatalTag.size());
    if (fatal || paragraph.starts_with("ERROR") || paragraph.starts_with("WARNING"))
      message += (message.empty() ? "" : " ") + oneLine(paragraph);
  }
  if (!message.empty()) return message;
  const std::string_view tail = output.substr(output.size() - std::min(output.size(), kMostMessageBytes));
  return tail.find_first_not_of(" \n") == std::string_view::npos ? "(no message)" : oneLine(tail);
}

// Runs one gmx_d command in dir with standard output and error captured.
ChildResult runGromacs(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& dir, int threads) {
  ChildOptions options;
  options.working_directory = dir;
  options.capture_errors = true;
  // mdrun refuses an OMP_NUM_THREADS that differs from -ntomp.
  options.environment.emplace_back("OMP_NUM_THREADS", std::to_string(threads));
  const ChildResult child = runChild(program, arguments, options);
  if (child.exit_code == 0) return child;
  std::string how = "exit code " + std::to_string(child.exit_code);
  if (child.signal != 0) how = "killed by signal " + std::to_string(child.signal);
  if (child.exit_code == 127) how += " (could it be started?)";
  throw std::runtime_error(std::string(kGromacsProgram) + " " + arguments.at(0) + " failed, " + how + ": " +
                           gromacsMessage(child.output));
}

// ns/day from the "Performance:" line of an mdrun log; nothing when the log
// has no such line (the run did not finish) or it carries no number.
std::optional<double> gromacsNsPerDay(std::string_view log) {
  const std::size_t at = log.rfind(kPerformanceTag);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = log.substr(at + kPerformanceTag.size());
  rest = rest.substr(0, rest.find('\n'));
  const std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(rest.data() + start, rest.data() + rest.size(), value);
  if (error != std::errc() || !(value > 0.0)) return std::nullopt;
  return value;
}

// Steps per second at the benchmark's time step.
double stepsPerSecondFromNsPerDay(double ns_per_day) {
  return ns_per_day * kFemtosecondsPerNs / kSecondsPerDay / (kGromacsTimeStep * kFemtosecondsPerPs);
}

}  // namespace

BenchRow timeGromacs(const std::string& program, const BenchOptions& options, const WaterBox& box,
                     std::span<const Point> velocities, int threads) {
  ScratchDirectory scratch("vlt-engine-bench-gmx");
  const int total_steps = options.warmup + options.steps;
  writeFile(scratch.path() / "water.gro", gromacsCoordinates(box, velocities));
  writeFile(scratch.path() / "water.top", gromacsTopology(box.waters()));
  writeFile(scratch.path() / "water.mdp", gromacsRunParameters(total_steps));
  runGromacs(program,
             {"grompp", "-f", "water.mdp", "-c", "water.gro", "-p", "water.top", "-o", "water.tpr", "-po",
              "mdout.mdp"},
             scratch.path(), threads);
  // The speed comes from mdrun's own clock, which -resetstep restarts after
  // the warm-up: reading the input, starting the threads and the first
  // steps stay out, as they stay out of the core's figure. (Timing the
  // whole process would count them.)
  std::vector<std::string> mdrun{"mdrun", "-s", "water.tpr", "-deffnm", "water", "-nb", "cpu", "-ntmpi", "1",
                                 "-ntomp", std::to_string(threads), "-pin", "off", "-noconfout"};
  if (options.warmup > 0) {
    mdrun.push_back("-resetstep");
    mdrun.push_back(std::to_string(options.warmup));
  }
  const ChildResult run = runGromacs(program, mdrun, scratch.path(), threads);
  const std::optional<double> ns_per_day = gromacsNsPerDay(readFile(scratch.path() / "water.log"));
  if (!ns_per_day) throw std::runtime_error("mdrun's log water.log has no \"Performance:\" figure");
  BenchRow row;
  row.waters = box.waters();
  row.threads = threads;
  row.atoms = box.atoms();
  row.step_ms = 1000.0 / stepsPerSecondFromNsPerDay(*ns_per_day);
  row.peak_kb = run.peak_kb;
  return row;
}

}  // namespace vlt_bench
