/*
 * Between frame steps mdsave returns at once; on a frame step it writes the restart, the
 * coordinates and, if asked, the velocities, then reports to the host and looks for a stop
 * request. The frame number, built from the step, the save interval and the offset of earlier
 * runs, gives the files their numeral. The interval and number limits are tested by
 * checkFrameNumbers for the planned run and again at each save.
 */
#include "engine/dynamics/frame_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/setup/coordinate_file.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/frame_cadence.h"
#include "engine/setup/record_format.h"
#include "engine/setup/restart_file.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

using FileName = FixedText<kFileNameLength>;

// The frame line carries the frame number in four characters, and the host
// checks every archived frame against it.
constexpr int kLastFrameNumber = 9999;
constexpr int kNumeralLength = 7;
constexpr std::string_view kFinishedText = "Finished a frame";

[[noreturn]] void refuseSaveInterval(Engine& e) {
  fatalWith(e, " MDSAVE  --  Frame Interval is Shorter than Half a Time Step; No Frame can be Saved");
}

[[noreturn]] void refuseFrameNumber(Engine& e, int frame) {
  fatalWith(e, " MDSAVE  --  Frame Number " + frameNumeral(frame) + " Exceeds the Four-Digit Limit of 9999");
}

FileName baseNameWith(const Engine& e, std::string_view suffix) {
  return FileName(std::string(e.file_names.base()).append(suffix));
}

// Opens name on a free unit, lets write fill it and closes it; a file that
// cannot be opened or did not reach the disk whole is removed and stops the
// run as a file error, so no cut frame is ever handed over.
template <typename Writer>
void writeFile(Engine& e, const FileName& name, FileStatus status, Writer write) {
  const int unit = freeunit(e);
  const bool opened = e.files.open(unit, name.view(), status);
  if (opened) write(unit);
  // close is called even when the open failed, but then nothing is removed, since a file of that
  // name was not made here.
  if (e.files.close(unit) && opened) return;
  if (opened) RecordFiles::remove(name.view());
  fileError(e, " MDSAVE  --  Error Writing the File " + name.str());
}

void writeCoordinates(Engine& e, const std::string& numeral) {
  // Without an archive the frame stays as a numbered file; otherwise it goes to the host under an
  // .arf name that may replace an older file.
  if (e.run_switches.archive == 0) {
    FileName name = baseNameWith(e, "." + numeral);
    version(name, "new");
    writeFile(e, name, FileStatus::new_file, [&e](int unit) { prtxyz(e, unit); });
    return;
  }
  FileName name = baseNameWith(e, "-" + numeral + ".arf");
  writeFile(e, name, FileStatus::replace, [&e](int unit) { prtxyz(e, unit); });
  e.host->AddToArc(e.mutation_ranges.display_lines, name.data(), kFileNameLength);
}

std::string velocityHeader(const Engine& e) {
  const TitleLine& title = e.title_line;
  // A negative length counts as zero and one that is too long is cut to the title's size. Casting
  // a negative length first would turn it into a huge number.
  const auto length = std::min(static_cast<std::size_t>(std::max(title.length, 0)), title.title.size());
  return Record().i(e.atom_coordinates.count, 6).x(2).a(title.title.view().substr(0, length)).str();
}

std::string velocityRecord(const Engine& e, int atom) {
  Record record;
  record.i(atom, 6).x(2).a(e.atom_identities.name[static_cast<std::size_t>(atom)].view(), 3);
  for (double component : e.motion_arrays.velocity[static_cast<std::size_t>(atom)]) record.x(3).d(component, 13, 6);
  return record.str();
}

void writeVelocities(Engine& e, const std::string& numeral) {
  FileName name = baseNameWith(e, "." + numeral + "v");
  version(name, "new");
  writeFile(e, name, FileStatus::new_file, [&e](int unit) {
    e.files.write(unit, velocityHeader(e));
    for (int atom = 1; atom <= e.atom_coordinates.count; ++atom) e.files.write(unit, velocityRecord(e, atom));
  });
}

void stopOnRequest(Engine& e) {
  if (!RecordFiles::exists(baseNameWith(e, ".end").view())) return;
  fatalWith(e, " Molecular Dynamics run Terminating due to User Request");
}

}  // namespace

int currentFrame(const Engine& e) {
  // Integer division: step 250 with interval 100 and offset 3 gives frame 5. The interval must not
  // be zero, so mdsave tests it first.
  return e.md_run_state.current_step / e.md_run_state.save_interval + e.file_names.frame_offset;
}

std::string frameNumeral(int frame) {
  std::array<char, kNumeralLength> text{};
  int size = 4;
  numeral(frame, text, size);
  return std::string(text.data(), static_cast<std::size_t>(size));
}

void checkFrameNumbers(Engine& e) {
  const MdRunState& run = e.md_run_state;
  if (run.save_interval <= 0) refuseSaveInterval(e);
  // 5000 steps saved every 10 give 500 frames; after 9600 earlier frames the last would be 10100,
  // and the run is refused.
  const int last_frame = static_cast<int>(FramesOfSteps(run.run_steps, run.save_interval)) + e.file_names.frame_offset;
  if (last_frame > kLastFrameNumber) refuseFrameNumber(e, last_frame);
}

void mdsave(Engine& e, double /*total_energy*/, double /*potential_energy*/) {
  const MdRunState& run = e.md_run_state;
  if (run.save_interval <= 0) refuseSaveInterval(e);
  // Step 0 also passes this test.
  if (run.current_step % run.save_interval != 0) return;
  const int frame = currentFrame(e);
  if (frame > kLastFrameNumber) refuseFrameNumber(e, frame);
  const std::string numeral = frameNumeral(frame);

  // Comes first, so the restart step is done before a failed frame file can stop the run.
  prtdyn(e);
  writeCoordinates(e, numeral);
  if (e.integrator_settings.save_velocity != 0) writeVelocities(e, numeral);
  // The offset is left out: at step 250 with interval 100 and offset 3 the host is told 2, while
  // the file names carry 5.
  const int frames_of_run = run.current_step / run.save_interval;
  e.host->FrameFinished(frames_of_run, kFinishedText.data(), static_cast<int>(kFinishedText.size()));
  // Comes last, so that a requested stop falls after the frame is complete and reported.
  stopOnRequest(e);
}

}  // namespace vlt::engine
