/*
 * Checks a results file held in memory in four steps: decode the header, recover the payload, cut
 * it into sections, recompute the signature. Each step relies on the one before it, so their order
 * in ProveResults matters. A step that can fail returns an empty string for success or the text of
 * the fault, and the first fault ends the proof.
 */
#include "host/results_proof.h"

#include <algorithm>

#include "host/payload_coding.h"
#include "host/work_unit_signature.h"
#include "runtime/hashing.h"

namespace vlt {

namespace {

std::uint32_t lengthOf(const WorkUnitHeader& header, Section section) {
  return header.fields.section_length[static_cast<std::size_t>(section)];
}

std::string checkHeader(std::span<const std::uint8_t> file, WorkUnitHeader& header) {
  // Must come first: the copy below and the subspan in readPayload both need a full header's worth
  // of bytes.
  if (file.size() < kHeaderSize) {
    return " is not a results file: it is shorter than the " + std::to_string(kHeaderSize) + "-byte header";
  }
  std::copy_n(file.begin(), kHeaderSize, header.bytes.begin());
  DecodeHeaderFields(header);
  const std::uint32_t kind = header.fields.kind;
  if (kind != kKindResults && kind != kKindFaultyResults) {
    return " is of kind " + std::to_string(kind) + ", not a results file (1100 or 1200)";
  }
  // The writer sends no bytes for these four, and the expected payload length leaves them out.
  for (const Section empty : {kSectionZero, kSectionCoordinates, kSectionKeys, kSectionParameters}) {
    if (lengthOf(header, empty) != 0) {
      return " gives section " + std::to_string(empty) + " a length of " + std::to_string(lengthOf(header, empty)) +
             "; a results file holds only archive, log and summary";
    }
  }
  return {};
}

// The payload after the header: the stored bytes, or what the stream
// decodes to; either must be exactly as long as the sections.
std::string readPayload(const WorkUnitHeader& header, std::span<const std::uint8_t> file,
                        std::vector<std::uint8_t>& payload) {
  // Summed in 64 bits, because the lengths come from the file: 3000000000 + 2000000000 would wrap
  // to 705032704 in 32 bits.
  const std::uint64_t expected = std::uint64_t{lengthOf(header, kSectionArchive)} + lengthOf(header, kSectionLog) +
                                 lengthOf(header, kSectionSummary);
  const std::span<const std::uint8_t> stored = file.subspan(kHeaderSize);
  if (header.fields.compressed == 1) {
    if (DecompressToVector(stored, payload, expected) != 0) {
      return ": the compressed sections do not decode to the " + std::to_string(expected) +
             " bytes the header gives";
    }
  } else {
    payload.assign(stored.begin(), stored.end());
  }
  if (payload.size() != expected) {
    return " holds " + std::to_string(payload.size()) + " section bytes; its header gives " +
           std::to_string(expected);
  }
  return {};
}

// Needs a payload of exactly the summed lengths, which readPayload has checked. With lengths 300,
// 40 and 10, the archive is bytes 0 to 299, the log 300 to 339 and the summary the remaining 10.
void splitSections(std::span<const std::uint8_t> payload, ProvenResults& proven) {
  const WorkUnitHeader& header = proven.header;
  const auto archive = payload.first(lengthOf(header, kSectionArchive));
  const auto log = payload.subspan(archive.size(), lengthOf(header, kSectionLog));
  const auto summary = payload.subspan(archive.size() + log.size());
  proven.archive.assign(archive.begin(), archive.end());
  proven.log.assign(log.begin(), log.end());
  proven.summary.assign(summary.begin(), summary.end());
}

std::string proveSignature(const ProvenResults& proven, const SigningKey& key) {
  const std::span<const std::uint8_t> sections[] = {proven.archive, proven.log, proven.summary};
  HashDigest computed{};
  if (ComputeSignature(computed, proven.header, sections, key) != SignatureStatus::ok) {
    return ": the signature could not be computed";
  }
  HashDigest stored{};
  std::copy_n(proven.header.bytes.begin() + header_offset::signature, sizeof stored.bytes, stored.bytes);
  if (v3HashEqual(&computed, &stored) != 1) return ": the signature does not match (another key, or the file was changed)";
  return {};
}

}  // namespace

// The result is reset first, so nothing of an earlier proof remains. After a fault it may be
// partly filled; use it only when the returned string is empty.
std::string ProveResults(std::span<const std::uint8_t> file, const SigningKey& key, ProvenResults& proven) {
  proven = ProvenResults{};
  if (std::string fault = checkHeader(file, proven.header); !fault.empty()) return fault;
  std::vector<std::uint8_t> payload;
  if (std::string fault = readPayload(proven.header, file, payload); !fault.empty()) return fault;
  splitSections(payload, proven);
  return proveSignature(proven, key);
}

}  // namespace vlt
