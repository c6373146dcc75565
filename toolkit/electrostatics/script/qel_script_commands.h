#pragma once
// The parsed QEL control script: section codes, one entry type per section
// and the Control record that holds them in script order. The parser fills
// it; the section readers fill one entry each.
//
// Texts (words, goto and label arguments, file names) are strings of the
// entries themselves, so no script text is ever cut to a field width.
// Every section array holds its count of entries; the action array always
// one spare entry more, and every array but the macro one gets a spare entry
// too once any macro command was parsed in the process (the macro commands
// of the interpreter rewrite their commands into those spare entries).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlt::toolkit {

// Section codes, as stored in Control::list.contype.
inline constexpr std::int32_t kCenterSection = 1;
inline constexpr std::int32_t kEpsmodelSection = 2;
inline constexpr std::int32_t kInputSection = 3;
inline constexpr std::int32_t kOutputSection = 4;
inline constexpr std::int32_t kGridSection = 5;
inline constexpr std::int32_t kBoundarySection = 6;
inline constexpr std::int32_t kPhysicsSection = 7;
inline constexpr std::int32_t kActionSection = 8;
inline constexpr std::int32_t kFlowSection = 9;
inline constexpr std::int32_t kMacroSection = 10;

// A fresh entry's word: a command line without a keyword keeps it, and the
// interpreter skips such a command.
inline constexpr std::string_view kNoWord = " ";

struct center_command {
  std::string word{kNoWord};
  std::int32_t atom = 0;  // zero-based
  std::int32_t last_atom = 0;
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
};

struct epsmodel_command {
  std::string model{kNoWord};
  std::string smoothing;
  float exponential_factor = 0.0F;
  float probe_radius = 0.0F;  // charge width for the Gaussian exponential model
  float cutoff = 0.0F;        // Gaussian cut-off; interpolation value of the exponential model
};

struct input_command {
  std::string kind{kNoWord};
  std::string format;
  std::optional<std::string> fname;  // none when the line names no file
};

struct output_command {
  std::optional<std::string> fname;
  std::string kind{kNoWord};
  std::string format;
  std::string access;  // no command reads it
};

struct grid_command {
  std::string word{kNoWord};
  float offset[3] = {0.0F, 0.0F, 0.0F};
  float spacing = 0.0F;
  float extents[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t dimensions[3] = {0, 0, 0};
  float buffer_distances[3] = {0.0F, 0.0F, 0.0F};
  std::int32_t buffer_points[3] = {0, 0, 0};
};

struct boundary_command {
  std::string kind{kNoWord};
  std::optional<std::string> fname;
};

struct physics_command {
  std::string word{kNoWord};
  float interior = 0.0F;
  float exterior = 0.0F;
  float salt = 0.0F;
  float temperature = 0.0F;
};

struct action_command {
  std::string word{kNoWord};
  float value = 0.0F;
  std::int32_t first_int = 0;
  std::int32_t second_int = 0;
  std::int32_t third_int = 0;
};

struct flow_command {
  std::string word{kNoWord};
  std::string argument;  // goto or label text, newline included
};

struct macro_command {
  std::string word{kNoWord};
  std::int32_t count = 0;
  std::int32_t mode = 0;
};

// Command i is of section list.contype[i]; its entry is element
// list.conpos[i] of that section's array, entries numbered from 0 in script
// order. Each *_num is the section's count of commands.
struct Control {
  struct {
    std::vector<std::int32_t> contype;
    std::vector<std::int32_t> conpos;
  } list;
  std::int32_t list_num = 0;
  std::vector<center_command> center;
  std::int32_t center_num = 0;
  std::vector<epsmodel_command> epsmodel;
  std::int32_t epsmodel_num = 0;
  std::vector<input_command> input;
  std::int32_t input_num = 0;
  std::vector<output_command> output;
  std::int32_t output_num = 0;
  std::vector<grid_command> grid;
  std::int32_t grid_num = 0;
  std::vector<boundary_command> boundary;
  std::int32_t boundary_num = 0;
  std::vector<physics_command> physics;
  std::int32_t physics_num = 0;
  std::vector<action_command> action;
  std::int32_t action_num = 0;
  std::vector<flow_command> flow;
  std::int32_t flow_num = 0;
  std::vector<macro_command> macro;
  std::int32_t macro_num = 0;
};

}  // namespace vlt::toolkit
