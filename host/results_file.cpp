#include "host/results_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/partial_file.h"
#include "host/payload_coding.h"
#include "host/scoped_files.h"
#include "host/signing_key.h"
#include "host/whole_file.h"
#include "host/work_unit_signature.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

constexpr int kResultsBlockSize = 5;
constexpr std::array<std::uint8_t, 4> kSignatureMarker{1, 0, 0, 0};
constexpr std::size_t kArcPieceLength = 998;

using Sections = std::array<std::span<const std::uint8_t>, 4>;

std::uint32_t lengthOf(const WorkUnitFields& fields, Section section) {
  return fields.section_length[static_cast<std::size_t>(section)];
}

std::uint64_t payloadLength(const WorkUnitFields& fields) {
  return std::uint64_t{lengthOf(fields, kSectionZero)} + lengthOf(fields, kSectionArchive) +
         lengthOf(fields, kSectionLog) + lengthOf(fields, kSectionSummary);
}

// The sections in file order, each as long as its header length. The host
// holds no section-0 bytes, and a length may not pass the bytes held, so the
// file never carries bytes from outside a section.
bool collectSections(const HostState& host, Sections& sections) {
  const WorkUnitFields& fields = host.header.fields;
  const std::vector<std::uint8_t>* held[] = {nullptr, &host.results.archive, &host.results.log,
                                             &host.results.summary};
  const Section order[] = {kSectionZero, kSectionArchive, kSectionLog, kSectionSummary};
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::uint32_t length = lengthOf(fields, order[i]);
    if (length == 0) continue;
    if (held[i] == nullptr || length > held[i]->size()) return false;
    sections[i] = std::span<const std::uint8_t>(held[i]->data(), length);
  }
  return true;
}

void setResultsFields(WorkUnitHeader& header) {
  WorkUnitFields& fields = header.fields;
  fields.min_core_version = kCoreVersion;
  fields.compressed = fields.compression_request == 1 ? 1 : 0;
  EncodeHeaderFields(header);
}

bool signHeader(WorkUnitHeader& header, const Sections& sections) {
  std::fill_n(header.bytes.begin() + kSignedBlankOffset, kSignedBlankLength, std::uint8_t{0xFF});
  SigningKey key{};
  if (DeriveSigningKey(key) != 0) {
    CoreLog("Error: Could not initialize secret key.\n");
    LogKeyFileTried();
    return false;
  }
  HashDigest digest{};
  const SignatureStatus status = ComputeSignature(digest, header, sections, key);
  WipeMemory(key.data(), key.size());
  if (status == SignatureStatus::begin_failed) {
    CoreLog("- Error: Couldn't save checksums\n");
    return false;
  }
  if (status != SignatureStatus::ok) {
    CoreLog("-Error: Couldn't update checksum variables\n");
    return false;
  }
  std::memcpy(header.bytes.data() + header_offset::signature, digest.bytes, sizeof digest.bytes);
  std::copy(kSignatureMarker.begin(), kSignatureMarker.end(), header.bytes.begin() + header_offset::signature_marker);
  return true;
}

bool writeBytes(std::span<const std::uint8_t> bytes, std::FILE* stream) {
  return WriteBlock(bytes.data(), bytes.size(), 1, stream) == 1;
}

// bzip2's own bound: one percent and 600 bytes more than the input always hold the stream.
bool writeCompressed(const Sections& sections, std::uint64_t total, std::FILE* stream) {
  std::vector<std::uint8_t> payload;
  payload.reserve(total);
  for (const auto section : sections) payload.insert(payload.end(), section.begin(), section.end());
  std::vector<std::uint8_t> compressed(total + total / 100 + 600);
  std::uint64_t length = 0;
  if (CompressBuffer(payload.data(), payload.size(), compressed.data(), &length, kResultsBlockSize,
                     compressed.size()) != 0 ||
      !writeBytes(std::span(compressed).first(length), stream)) {
    CoreLog("- Could not write compressed data to results file.\n");
    return false;
  }
  return true;
}

bool writeRaw(const Sections& sections, std::FILE* stream) {
  for (const auto section : sections) {
    if (!writeBytes(section, stream)) {
      CoreLog("- Could not write to results file.\n");
      return false;
    }
  }
  return true;
}

// One piece of a line: up to its line feed (kept) or kArcPieceLength bytes,
// NUL bytes included; false at the end of the file.
bool readPiece(std::FILE* stream, char* piece, std::size_t& length) {
  length = 0;
  while (length < kArcPieceLength) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return length != 0;
}

long leadingCount(const char* piece, std::size_t length) {
  char text[kArcPieceLength + 1];
  std::memcpy(text, piece, length);
  text[length] = '\0';
  const long count = std::strtol(text, nullptr, 10);
  return count > 0 ? count : 0;
}

class FrameExtraction {
 public:
  FrameExtraction(std::FILE* stream, char* buffer, std::uint64_t limit)
      : stream_(stream), buffer_(buffer), limit_(limit) {}

  // One frame: its frame line, count record and atom records; false when
  // the extraction ends.
  bool frame(bool keep) {
    if (!next(keep)) return false;
    if (!next(keep)) return false;
    const long atoms = leadingCount(piece_, length_);
    if (full()) return false;
    for (long atom = 0; atom < atoms; ++atom) {
      if (!next(keep)) return false;
      if (keep && full()) return false;
    }
    return true;
  }

  std::uint64_t kept() const { return kept_; }

 private:
  bool next(bool keep) {
    if (!readPiece(stream_, piece_, length_)) return false;
    if (keep) {
      std::memcpy(buffer_ + kept_, piece_, length_);
      kept_ += length_;
    }
    return true;
  }
  bool full() const { return kept_ >= limit_; }

  std::FILE* stream_;
  char* buffer_;
  std::uint64_t limit_;
  std::uint64_t kept_ = 0;
  char piece_[kArcPieceLength];
  std::size_t length_ = 0;
};

}  // namespace

// The results are written under a temporary name and take their own name
// only once whole, so a client never finds a cut results file to upload.
int WriteWorkResults(const char* path) {
  if (path == nullptr) return -1;
  PartialFile partial(std::string(path) + kPartialFileExtension);
  ScopedStream stream = OpenStream(partial.path().c_str(), "wb");
  if (stream == nullptr) {
    CoreLog("- Could not open results file\n");
    return -1;
  }
  HostState& host = Host();
  WorkUnitHeader& header = host.header;
  const std::uint64_t total = payloadLength(header.fields);
  if (total > kResultsPayloadLimit) {
    CoreLog("- Data size (%u) exceeded bounds. \n", static_cast<unsigned>(total));
    return -1;
  }
  CoreLog("- Writing %u bytes of core data to disk. \n", static_cast<unsigned>(total + kHeaderSize));
  Sections sections{};
  if (!collectSections(host, sections)) {
    CoreLog("- Error: Results section lengths pass the sections held\n");
    return -1;
  }
  setResultsFields(header);
  if (!signHeader(header, sections)) return -1;
  if (!writeBytes(header.bytes, stream.get())) {
    CoreLog("- Could not write to results file.\n");
    return -1;
  }
  const bool written = header.fields.compression_request == 1 ? writeCompressed(sections, total, stream.get())
                                                              : writeRaw(sections, stream.get());
  if (!written) return -1;
  // Buffered bytes reach the file only here, so a failed close is a failed write.
  if (std::fclose(stream.release()) != 0 || !partial.moveTo(path)) {
    CoreLog("- Could not write to results file.\n");
    return -1;
  }
  CoreLog("  end (WriteWorkResults)\n");
  return 0;
}

long ReadArcFrames(const char* path, char* buffer, std::uint64_t limit, int every) {
  if (path == nullptr || buffer == nullptr) return -1;
  ScopedStream stream = OpenStream(path, "r");
  if (stream == nullptr) {
    CoreLog("Error in reading in %.256s\n", path);
    return -1;
  }
  // No frame number is a multiple of a count below 1: nothing is kept.
  if (every < 1) return 0;
  FrameExtraction extraction(stream.get(), buffer, limit);
  long frame = 1;
  while (extraction.frame(frame % every == 0)) ++frame;
  return static_cast<long>(extraction.kept());
}

}  // namespace vlt
