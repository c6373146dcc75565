#include "host/work_unit_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>
#include <string_view>
#include <utility>

#include "host/core_log.h"
#include "host/host_state.h"
#include "host/payload_coding.h"
#include "host/scoped_files.h"
#include "host/shutdown_codes.h"
#include "host/signing_key.h"
#include "host/work_unit_signature.h"
#include "runtime/file_operations.h"
#include "runtime/hashing.h"

namespace vlt {

namespace {

constexpr std::size_t kShownTextLength = 80;

std::uint32_t sectionLength(const WorkUnitFields& fields, Section section) {
  return fields.section_length[static_cast<std::size_t>(section)];
}

// In 64 bits, so that three large lengths cannot wrap to a small payload.
std::uint64_t textLengthSum(const WorkUnitFields& fields) {
  return std::uint64_t{sectionLength(fields, kSectionCoordinates)} +
         sectionLength(fields, kSectionKeys) + sectionLength(fields, kSectionParameters);
}

bool isCompressed(const WorkUnitFields& fields) { return fields.compressed == 1; }

// The payload, exactly as long as the texts; the stored bytes past it are
// ignored, and the decoder stops as soon as it would give more.
bool takePayload(const WorkUnitFields& fields, std::vector<std::uint8_t> stored,
                 std::vector<std::uint8_t>& payload) {
  const std::uint64_t sum = textLengthSum(fields);
  if (stored.size() > sum) stored.resize(sum);
  if (!isCompressed(fields)) {
    if (stored.size() < sum) return false;
    payload = std::move(stored);
    return true;
  }
  if (DecompressToVector(stored, payload, sum) != 0 || payload.size() != sum) {
    CoreLog("- Fatal: Could not decompress work unit data.\n");
    return false;
  }
  return true;
}

void logSignatureFailure(SignatureStatus status) {
  if (status == SignatureStatus::begin_failed) {
    CoreLog("- Error: Couldn't save checksums\n");
  } else {
    CoreLog("-Error: Couldn't update checksum variables\n");
  }
}

// The stored signature against the one computed over the header (its
// signature span taken as 0xFF, as it then stays) and the payload.
bool proveSignature(WorkUnitHeader& header, std::span<const std::uint8_t> payload) {
  HashDigest stored{};
  std::memcpy(stored.bytes, header.bytes.data() + header_offset::signature, sizeof stored.bytes);
  std::fill_n(header.bytes.begin() + kSignedBlankOffset, kSignedBlankLength, std::uint8_t{0xFF});
  SigningKey key{};
  if (DeriveSigningKey(key) != 0) {
    CoreLog("- Error: Could not initialize secret key.\n");
    LogKeyFileTried();
    return false;
  }
  HashDigest computed{};
  const std::span<const std::uint8_t> sections[] = {payload};
  const SignatureStatus status = ComputeSignature(computed, header, sections, key);
  WipeMemory(key.data(), key.size());
  if (status != SignatureStatus::ok) {
    logSignatureFailure(status);
    return false;
  }
  if (v3HashEqual(&computed, &stored) != 1) {
    CoreLog("- Error: Bad work unit. Digital signatures don't match\n");
    return false;
  }
  return true;
}

// The texts lie one after the other from the payload's start: the two
// sections before them are refused unless empty (CheckWorkUnitHeader).
void keepWorkUnit(const WorkUnitHeader& header, std::vector<std::uint8_t> payload) {
  HostState& host = Host();
  host.header = header;
  host.payload = std::move(payload);
  const std::string_view all(reinterpret_cast<const char*>(host.payload.data()), host.payload.size());
  const std::size_t coordinates = sectionLength(header.fields, kSectionCoordinates);
  const std::size_t keys = sectionLength(header.fields, kSectionKeys);
  host.texts.coordinates = all.substr(0, coordinates);
  host.texts.keys = all.substr(coordinates, keys);
  host.texts.parameters = all.substr(coordinates + keys);
}

// The stored payload as ReadWorkUnit reads it: exactly the texts' length
// when raw, up to that length of stream when compressed, and never more
// than the file holds, so a header cannot make the core reserve memory
// for bytes that are not there.
bool readStoredPayload(v3File* file, const WorkUnitFields& fields, std::vector<std::uint8_t>& stored) {
  const std::uint64_t sum = textLengthSum(fields);
  std::uint64_t file_length = 0;
  std::uint64_t available = sum;
  if (v3FileLength(&file_length, file) == 0) {
    available = file_length > kHeaderSize ? file_length - kHeaderSize : 0;
  }
  const std::uint64_t wanted = std::min(sum, available);
  if (!isCompressed(fields) && wanted < sum) {
    // As text: the sum of three 32-bit lengths may not fit the log's %u.
    CoreLog("- Fatal: Work unit is cut short: %.32s bytes after its header, %.32s expected\n",
            std::to_string(wanted).c_str(), std::to_string(sum).c_str());
    return false;
  }
  stored.resize(wanted);
  if (wanted == 0) return true;
  std::uint64_t count = 0;
  if (v3FileRead(stored.data(), &count, file, wanted) != 0) return false;
  if (!isCompressed(fields) && count != wanted) return false;
  stored.resize(count);
  return true;
}

const char* textStart(std::string_view text) { return text.empty() ? "" : text.data(); }

int shownLength(std::string_view text) {
  return static_cast<int>(std::min(text.size(), kShownTextLength));
}

int acceptWorkUnit(std::span<const std::uint8_t, kHeaderSize> header, std::vector<std::uint8_t> stored) {
  WorkUnitHeader decoded;
  std::copy(header.begin(), header.end(), decoded.bytes.begin());
  DecodeHeaderFields(decoded);
  std::vector<std::uint8_t> payload;
  if (!takePayload(decoded.fields, std::move(stored), payload)) return -1;
  if (!proveSignature(decoded, payload)) return -1;
  keepWorkUnit(decoded, std::move(payload));
  return 0;
}

int readWorkUnit(const char* path) {
  if (path == nullptr) return -1;
  ScopedFile file;
  if (file.open(path, kV3FileRead) != 0) return -1;
  std::array<std::uint8_t, kHeaderSize> header{};
  std::uint64_t count = 0;
  if (v3FileRead(header.data(), &count, file.get(), kHeaderSize) != 0) return -1;
  if (count != kHeaderSize) {
    CoreLog("- Fatal: Work unit is cut short: %u bytes, less than its %u-byte header\n",
            static_cast<unsigned>(count), static_cast<unsigned>(kHeaderSize));
    return -1;
  }
  WorkUnitHeader decoded;
  decoded.bytes = header;
  DecodeHeaderFields(decoded);
  std::vector<std::uint8_t> stored;
  if (!readStoredPayload(file.get(), decoded.fields, stored)) return -1;
  file.close();
  return acceptWorkUnit(header, std::move(stored));
}

}  // namespace

// Memory for a payload the file really holds may still be short.
int ReadWorkUnit(const char* path) {
  try {
    return readWorkUnit(path);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int AcceptWorkUnit(std::span<const std::uint8_t, kHeaderSize> header, std::vector<std::uint8_t> stored) {
  try {
    return acceptWorkUnit(header, std::move(stored));
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int CheckWorkUnitHeader(int* code) {
  if (code == nullptr) return -1;
  const HostState& host = Host();
  const WorkUnitFields& fields = host.header.fields;
  if (fields.kind != kKindWorkUnit) {
    *code = BAD_FILE_FORMAT;
    return -1;
  }
  if (fields.min_core_version > kCoreVersion || fields.format_version != kFormatVersion) {
    *code = CORE_OUTDATED;
    return -1;
  }
  const std::uint32_t section_zero = sectionLength(fields, kSectionZero);
  const std::uint32_t archive = sectionLength(fields, kSectionArchive);
  if (section_zero != 0 || archive != 0) {
    CoreLog("Error: Work unit has a section 0 of %u bytes and an archive section of %u bytes; both must be empty\n",
            section_zero, archive);
    *code = BAD_FILE_FORMAT;
    return -1;
  }
  CoreLog("nsteps: %u dt: %f dt_dump: %f temperature: %f\n", fields.step_count,
          static_cast<double>(fields.time_step), static_cast<double>(fields.frame_interval),
          static_cast<double>(fields.temperature));
  CoreLog("xyzfile:\n\"%.*s...\"\n", shownLength(host.texts.coordinates), textStart(host.texts.coordinates));
  CoreLog("keyfile:\n\"%.*s...\"\n\n", shownLength(host.texts.keys), textStart(host.texts.keys));
  *code = 0;
  return 0;
}

}  // namespace vlt
