#pragma once
// The only road from the engine back to the host that runs it. The engine
// calls these seven operations; everything else between the two passes
// through files in the working directory. Arguments come by reference; a
// text comes as a pointer to its characters with its length last.

#include <cstdint>
#include <string_view>

// The frame cadence is part of what the two agree on: the host counts the
// frames that the engine writes.
#include "engine/setup/frame_cadence.h"

namespace vlt {

// Fixed text widths shared by host and engine.
inline constexpr int kFrameHeaderLength = 64;    // identifier line; frame number in 61-64
inline constexpr int kProjectNameLength = 60;    // base name of every engine file, blank-padded
inline constexpr int kEngineFileNameLength = 120;  // engine texts that hold a derived file name

// The longest name the engine derives from the project name ("-NNNN.arf",
// versioned ".xyz_NNNNN") must fit its file-name texts, so the host never
// has to accept a name that would be cut.
inline constexpr int kLongestDerivedSuffix = 16;
static_assert(kProjectNameLength + kLongestDerivedSuffix <= kEngineFileNameLength);

// The line the host appends to the engine's key file names the parameter
// file it wrote: this keyword, the base name and the extension.
inline constexpr std::string_view kParametersKeyword = "parameters          ";
inline constexpr std::string_view kParameterFileExtension = ".prm";
inline constexpr int kLongestHostKeyLine =
    static_cast<int>(kParametersKeyword.size() + kParameterFileExtension.size()) + kProjectNameLength;

// Each new restart file is written beside the checkpoint under this
// extension (after ".dyn"'s base name) and sealed there. It takes the
// checkpoint's place, by one atomic rename, only once the frame it goes with
// is in the archive, so the checkpoint never runs ahead of the archive and a
// process killed mid-frame still has the last whole frame to resume from.
inline constexpr std::string_view kPendingRestartExtension = ".dyn.new";

class HostCallbacks {
 public:
  virtual ~HostCallbacks() = default;

  virtual void EngineMessage(const char* text, int length) = 0;
  virtual void FrameFinished(const int& frame, const char* text, int length) = 0;
  // name holds a file name padded with blanks to length characters; the
  // host ends it at its first blank, in place.
  virtual int AddToArc(const int& line_count, char* name, int length) = 0;
  virtual int AppendChecksum(char* name, int length) = 0;
  virtual void StatisticsHook(double& a, double& b, double& c, double& d) = 0;
  [[noreturn]] virtual void ReportFaultyWorkUnit() = 0;
  // The engine could not write one of its own files (a full disk, an I/O
  // error): not a fault of the unit, so the host keeps the unit and its
  // last checkpoint and ends with a file error.
  [[noreturn]] virtual void ReportFileError() = 0;
};

}  // namespace vlt
