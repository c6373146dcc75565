/*
 * Works out how many frames and steps a unit has left and keeps the progress record, in memory and
 * on disk. SetupProgress reads the frames already done, fills the record and shortens the header's
 * step count; FrameFinished then advances the record frame by frame, and both rewrite the file
 * through WriteProgressRecord. CheckFrameCount belongs before SetupProgress, since it judges the
 * full step count. SetupProgress may run only once per loaded header, because a second run would
 * subtract the finished frames again.
 */
#include "host/progress_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/setup/host_callbacks.h"
#include "host/core_log.h"
#include "host/frame_checksums.h"
#include "host/host_state.h"
#include "host/scoped_files.h"
#include "host/shutdown_codes.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

constexpr std::size_t kRecordSize = sizeof(ProgressRecord);
// These offsets follow ProgressRecord's fields: the 80 name bytes from 0x004 end at 0x054, and the
// three counts after them end at 0x060.
constexpr std::size_t kProteinOffset = 0x004;
constexpr std::size_t kTotalFramesOffset = 0x054;
constexpr std::size_t kFramesCompletedOffset = 0x058;
constexpr std::size_t kStepsPerFrameOffset = 0x05C;
constexpr std::size_t kProteinStart = 8;
constexpr std::size_t kProteinLimit = 40;
constexpr std::size_t kFrameTextLimit = 999;

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

void storeLittleEndian(RecordBytes& bytes, std::size_t offset, std::uint32_t value) {
  // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The target's layout, whatever the order of this machine.
RecordBytes serialise(const ProgressRecord& record) {
  // Zeroed at the start, so the 416 bytes behind the last count need no copying.
  RecordBytes bytes{};
  storeLittleEndian(bytes, 0, record.marker);
  std::memcpy(bytes.data() + kProteinOffset, record.protein, sizeof record.protein);
  storeLittleEndian(bytes, kTotalFramesOffset, record.total_frames);
  storeLittleEndian(bytes, kFramesCompletedOffset, record.frames_completed);
  storeLittleEndian(bytes, kStepsPerFrameOffset, record.steps_per_frame);
  return bytes;
}

// From the ninth character of the coordinate text up to its line feed, at most 40.
std::string_view proteinName(std::string_view coordinates) {
  coordinates = coordinates.substr(0, coordinates.find('\0'));
  if (coordinates.size() <= kProteinStart) return {};
  const std::string_view title = coordinates.substr(kProteinStart);
  // Without a line feed find gives npos, and the minimum is then the limit of 40. Eight characters
  // followed by "villin\n" give "villin".
  return title.substr(0, std::min(title.find('\n'), kProteinLimit));
}

}  // namespace

// The header's run settings as the work thread hands them to the engine.
int UnitStepsPerFrame(const WorkUnitFields& fields) {
  return StepsPerFrame(static_cast<double>(fields.time_step), FrameIntervalInPicoseconds(fields));
}

// Depends on the step count as it stands now, so after SetupProgress has shortened it this no
// longer gives the unit's full number of frames.
std::uint32_t UnitFrameCount(const WorkUnitFields& fields) {
  return static_cast<std::uint32_t>(FramesOfSteps(fields.step_count, UnitStepsPerFrame(fields)));
}

int CheckFrameCount(int* code) {
  if (code != nullptr) *code = 0;
  const WorkUnitFields& fields = Host().header.fields;
  if (fields.step_count > kMostSteps) {
    CoreLog("Error: Work unit's step count is more than the engine can run (nsteps: %u, at most %u)\n",
            fields.step_count, static_cast<unsigned>(kMostSteps));
  } else if (fields.time_step > 0 && fields.frame_interval > 0 && UnitFrameCount(fields) != 0) {
    return 0;
  } else {
    CoreLog("Error: Work unit's run settings give no frames (nsteps: %u dt: %f dt_dump: %f)\n", fields.step_count,
            static_cast<double>(fields.time_step), static_cast<double>(fields.frame_interval));
  }
  if (code != nullptr) *code = BAD_FILE_FORMAT;
  return -1;
}

unsigned SetupProgress(const char* base_name) {
  HostState& host = Host();
  WorkUnitFields& fields = host.header.fields;
  // A negative result counts as no frames done, so the cast cannot turn it into a huge number.
  const std::uint32_t completed = static_cast<std::uint32_t>(std::max(ReadFrameCount(base_name), 0));
  const int steps_per_frame = UnitStepsPerFrame(fields);
  // The steps of the frames done come off, never more than the unit has: a
  // start killed after the last frame still runs the steps past it (they
  // end with the run summary), or none.
  const std::uint64_t done_steps = std::uint64_t{completed} * static_cast<std::uint64_t>(steps_per_frame);
  // With 100000 steps, 2500 per frame and 10 frames done, 25000 come off and 75000 remain.
  const std::uint32_t remaining =
      done_steps < fields.step_count ? fields.step_count - static_cast<std::uint32_t>(done_steps) : 0;

  ProgressRecord& record = host.progress;
  record = ProgressRecord{};
  const std::string_view name = proteinName(host.texts.coordinates);
  // copy adds no NUL, but the record was just zeroed and the name fills at most 40 of its 80
  // bytes, so it stays terminated.
  name.copy(record.protein, name.size());
  // Must come before the step count is overwritten below, so that the total covers the whole unit
  // and not just the rest.
  record.total_frames = UnitFrameCount(fields);
  record.frames_completed = completed;
  record.steps_per_frame = static_cast<std::uint32_t>(steps_per_frame);

  // The parsed field and the stored header word change together, so both readings of the header
  // agree.
  fields.step_count = remaining;
  StoreHeaderWord(host.header, header_offset::step_count, remaining);
  WriteProgressRecord();
  return remaining;
}

void FrameFinished(int, const char* text, int length) {
  std::string_view message = "";
  if (text != nullptr && length > 0) {
    // The text need not end in a NUL: it is cut to its length, to 999 characters and then to the
    // first NUL inside.
    message = std::string_view(text, std::min(static_cast<std::size_t>(length), kFrameTextLimit));
    message = message.substr(0, message.find('\0'));
  }
  ProgressRecord& record = Host().progress;
  // Raised before the log line and the write, so both carry the new number, which
  // CopyCompletedFrame also takes as the frame to copy.
  ++record.frames_completed;
  CoreLog("%.*s (%u)\n", static_cast<int>(message.size()), message.data(), record.frames_completed);
  WriteProgressRecord();
}

// Replaces the whole file each time. A failure is not reported to the caller; the record in memory
// stays as it is, and the next call writes it out in full again.
void WriteProgressRecord() {
  const RecordBytes bytes = serialise(Host().progress);
  ScopedFile file;
  if (file.open(Host().names.progress.c_str(), kV3FileWrite | kV3FileCreate | kV3FileTruncate) != 0) return;
  std::uint64_t written = 0;
  v3FileWrite(file.get(), &written, bytes.data(), bytes.size());
}

}  // namespace vlt
