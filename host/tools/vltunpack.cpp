// vltunpack: proves a results file of the core and writes out its sections.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/payload_coding.h"
#include "host/tools/tool_support.h"
#include "host/work_unit_header.h"
#include "host/work_unit_signature.h"
#include "runtime/hashing.h"

namespace {

using namespace vlt;
using namespace vlt::tools;

constexpr char kUsage[] =
    "usage: vltunpack --key KEYFILE --in RESULTS --out-dir DIR\n"
    "  Checks the results file's kind and signature, then writes its sections to\n"
    "  DIR/archive.arc, DIR/log.txt and DIR/summary.bed; nothing is written when\n"
    "  a check fails.\n";

struct ResultsSections {
  std::span<const std::uint8_t> archive;
  std::span<const std::uint8_t> log;
  std::span<const std::uint8_t> summary;
};

std::uint32_t lengthOf(const WorkUnitHeader& header, Section section) {
  return header.fields.section_length[static_cast<std::size_t>(section)];
}

WorkUnitHeader readHeader(const std::vector<std::uint8_t>& file, const std::string& path) {
  if (file.size() < kHeaderSize) {
    throw ToolError(path + " is not a results file: it is shorter than the " + std::to_string(kHeaderSize) +
                    "-byte header");
  }
  WorkUnitHeader header;
  std::copy_n(file.begin(), kHeaderSize, header.bytes.begin());
  DecodeHeaderFields(header);
  const std::uint32_t kind = header.fields.kind;
  if (kind != kKindResults && kind != kKindFaultyResults) {
    throw ToolError(path + " is of kind " + std::to_string(kind) + ", not a results file (1100 or 1200)");
  }
  for (const Section empty : {kSectionZero, kSectionCoordinates, kSectionKeys, kSectionParameters}) {
    if (lengthOf(header, empty) != 0) {
      throw ToolError(path + " gives section " + std::to_string(empty) + " a length of " +
                      std::to_string(lengthOf(header, empty)) + "; a results file holds only archive, log and summary");
    }
  }
  return header;
}

// The payload after the header: the stored bytes, or what the stream
// decodes to; either must be exactly as long as the sections.
std::vector<std::uint8_t> readPayload(const WorkUnitHeader& header, const std::vector<std::uint8_t>& file,
                                      const std::string& path) {
  const std::uint64_t expected = std::uint64_t{lengthOf(header, kSectionArchive)} + lengthOf(header, kSectionLog) +
                                 lengthOf(header, kSectionSummary);
  const std::span<const std::uint8_t> stored = std::span(file).subspan(kHeaderSize);
  std::vector<std::uint8_t> payload;
  if (header.fields.compressed == 1) {
    if (DecompressToVector(stored, payload, expected) != 0) {
      throw ToolError(path + ": the compressed sections do not decode to the " + std::to_string(expected) +
                      " bytes the header gives");
    }
  } else {
    payload.assign(stored.begin(), stored.end());
  }
  if (payload.size() != expected) {
    throw ToolError(path + " holds " + std::to_string(payload.size()) + " section bytes; its header gives " +
                    std::to_string(expected));
  }
  return payload;
}

ResultsSections splitSections(const WorkUnitHeader& header, std::span<const std::uint8_t> payload) {
  ResultsSections sections;
  sections.archive = payload.first(lengthOf(header, kSectionArchive));
  sections.log = payload.subspan(sections.archive.size(), lengthOf(header, kSectionLog));
  sections.summary = payload.subspan(sections.archive.size() + sections.log.size());
  return sections;
}

void proveSignature(const WorkUnitHeader& header, const ResultsSections& sections, const SigningKey& key,
                    const std::string& path) {
  const std::span<const std::uint8_t> signed_sections[] = {sections.archive, sections.log, sections.summary};
  HashDigest computed{};
  if (ComputeSignature(computed, header, signed_sections, key) != SignatureStatus::ok) {
    throw ToolError("the signature could not be computed");
  }
  HashDigest stored{};
  std::copy_n(header.bytes.begin() + header_offset::signature, sizeof stored.bytes, stored.bytes);
  if (v3HashEqual(&computed, &stored) != 1) {
    throw ToolError(path + ": the signature does not match (another key, or the file was changed)");
  }
}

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
  const WorkUnitHeader header = readHeader(file, path);
  const std::vector<std::uint8_t> payload = readPayload(header, file, path);
  const ResultsSections sections = splitSections(header, payload);
  proveSignature(header, sections, key.key, path);

  makeDirectory(directory);
  WriteOutputFile(directory + "/archive.arc", sections.archive, 0644);
  WriteOutputFile(directory + "/log.txt", sections.log, 0644);
  WriteOutputFile(directory + "/summary.bed", sections.summary, 0644);
  std::printf("kind: %u (%s)\n", header.fields.kind,
              header.fields.kind == kKindResults ? "finished unit" : "faulty unit");
  std::printf("steps: %u\n", header.fields.step_count);
  std::printf("compressed: %s\n", header.fields.compressed == 1 ? "yes" : "no");
  std::printf("archive: %zu bytes\nlog: %zu bytes\nsummary: %zu bytes\n", sections.archive.size(),
              sections.log.size(), sections.summary.size());
}

}  // namespace

int main(int count, char** arguments) {
  return RunTool("vltunpack", kUsage, [&] { run(count, arguments); });
}
