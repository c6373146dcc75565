// vltunpack: proves a results file of the core and writes out its sections.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/results_proof.h"
#include "host/tools/tool_support.h"

namespace {

using namespace vlt;
using namespace vlt::tools;

constexpr char kUsage[] =
    "usage: vltunpack --key KEYFILE --in RESULTS --out-dir DIR\n"
    "  Checks the results file's kind and signature, then writes its sections to\n"
    "  DIR/archive.arc, DIR/log.txt and DIR/summary.bed; nothing is written when\n"
    "  a check fails.\n";

// A directory that already exists is accepted, so results can be unpacked into it again. Only the
// last part of the path is created; a missing parent is an error.
void makeDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    throw ToolError("cannot create " + directory + ": " + std::strerror(errno));
  }
}

void run(int count, char** arguments) {
  const CommandLine line(count, arguments, {"--key", "--in", "--out-dir"}, {});
  if (!line.positional().empty()) throw UsageError("unexpected argument " + line.positional().front());
  const std::string& path = line.value("--in");
  const std::string& directory = line.value("--out-dir");
  WipedKey key;
  LoadSigningKey(line.value("--key"), key);

  const std::vector<std::uint8_t> file = ReadInputFile(path);
  ProvenResults sections;
  // ProveResults returns the fault as text, and an empty text means the file passed. The throw
  // comes before makeDirectory, so a file that fails does not even leave an empty directory
  // behind.
  if (const std::string fault = ProveResults(file, key.key, sections); !fault.empty()) throw ToolError(path + fault);
  // Refers into sections, which must stay alive until the last line is printed.
  const WorkUnitHeader& header = sections.header;

  makeDirectory(directory);
  WriteOutputFile(directory + "/archive.arc", sections.archive, 0644);
  WriteOutputFile(directory + "/log.txt", sections.log, 0644);
  WriteOutputFile(directory + "/summary.bed", sections.summary, 0644);
  std::printf("kind: %u (%s)\n", header.fields.kind,
              header.fields.kind == kKindResults ? "finished unit" : "faulty unit");
  std::printf("steps: %u\n", header.fields.step_count);
  // Only the value 1 counts as compressed.
  std::printf("compressed: %s\n", header.fields.compressed == 1 ? "yes" : "no");
  std::printf("archive: %zu bytes\nlog: %zu bytes\nsummary: %zu bytes\n", sections.archive.size(),
              sections.log.size(), sections.summary.size());
}

}  // namespace

int main(int count, char** arguments) {
  return RunTool("vltunpack", kUsage, [&] { run(count, arguments); });
}
