#pragma once
// A fresh engine in a fresh working directory, with the recording host and
// an engine log that a test can open and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/setup/engine_context.h"
#include "engine/setup/versioned_names.h"
#include "tests/engine/setup/recording_host.h"
#include "tests/support/test_files.h"

namespace vlt_test {

inline constexpr const char* kLogName = "engine.log";

// Atom `atom` at p, active, and counted in the system.
inline void placeActiveAtom(vlt::engine::Engine& e, int atom, const vlt::engine::Vector3& p) {
  auto& c = e.atom_coordinates;
  const auto i = static_cast<std::size_t>(atom);
  c.x[i] = p[0];
  c.y[i] = p[1];
  c.z[i] = p[2];
  c.count = std::max(c.count, atom);
  e.active_atoms.flag[i] = 1;
}

// The key file's lines, as the engine holds them after reading it.
inline void setKeyLines(vlt::engine::Engine& e, const std::vector<std::string>& lines) {
  e.key_lines.count = static_cast<int>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) e.key_lines.lines[i + 1].assign(lines[i]);
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  vlt::engine::Engine& e() { return *engine_; }

  // The engine log without the banner that initial writes; a log already
  // open is closed first.
  void openLog() {
    e().files.close(e().io_units.output);
    e().io_units.output = vlt::engine::freeunit(e());
    ASSERT_TRUE(e().files.open(e().io_units.output, kLogName, vlt::engine::FileStatus::replace));
  }
  // Closes the log (a fatal stop has closed it already) and reads it.
  std::string log() {
    e().files.close(e().io_units.output);
    return readFile(dir_ / kLogName);
  }

  std::string path(const std::string& name) const { return dir_ / name; }
  std::string read(const std::string& name) const { return readFile(dir_ / name); }
  void write(const std::string& name, const std::string& content) const { writeFile(dir_ / name, content); }
  bool present(const std::string& name) const { return exists(dir_ / name); }

  TempDir dir_;
  WorkingDirectory here_{dir_.path()};
  RecordingHost host_;
  std::unique_ptr<vlt::engine::Engine> engine_ = vlt::engine::makeEngine(host_);
};

}  // namespace vlt_test
