#include "host/work_file_deletion.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/setup/host_callbacks.h"
#include "host/host_state.h"
#include "runtime/file_operations.h"

namespace vlt {

namespace {

// Every deletion is attempted; only a -1 counts as a failure.
int deleteAll(std::initializer_list<std::string> paths) {
  int result = 0;
  for (const std::string& path : paths) {
    if (v3FileDelete(path.c_str()) == -1) result = -1;
  }
  return result;
}

std::string named(const char* base_name, std::string_view extension) {
  return std::string(base_name) + std::string(extension);
}

}  // namespace

// The pending restart file goes with them: it never outlives its frames.
int DeleteFrameFiles(const char* base_name) {
  return deleteAll({named(base_name, ".arc"), named(base_name, ".dyn"), named(base_name, ".bed"),
                    named(base_name, ".chk"), named(base_name, kPendingRestartExtension)});
}

int DeleteTemporaryFiles(const char* base_name) {
  return deleteAll({named(base_name, ".key"), named(base_name, ".prm"), named(base_name, ".xyz")});
}

// A stop request is meant for the unit that is ending here; left behind,
// it would end every later unit of the slot as faulty.
int DeleteWorkFiles(const char* base_name) {
  const int work = deleteAll({named(base_name, ".dat"), Host().names.progress, named(base_name, ".end")});
  v3FileDelete(named(base_name, ".err").c_str());
  // The engine's Poisson-Boltzmann term writes its solver molecule here, in
  // the working directory itself; most runs have none, so its absence is no
  // failure.
  v3FileDelete("initial.pdb");
  const int log = deleteAll({named(base_name, ".log")});
  return work == 0 && log == 0 ? 0 : -1;
}

}  // namespace vlt
