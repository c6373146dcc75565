#include "host/work_file_deletion.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/setup/host_callbacks.h"
#include "host/host_state.h"
#include "host/partial_file.h"
#include "runtime/directories.h"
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

constexpr std::uint64_t kNamesPerRead = 64;

bool takeDigits(std::string_view& text, std::size_t least, std::size_t most) {
  std::size_t count = 0;
  while (count < text.size() && count < most && text[count] >= '0' && text[count] <= '9') ++count;
  if (count < least) return false;
  text.remove_prefix(count);
  return true;
}

bool takeText(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

// A version the engine gave a name that was taken ("_2", "_3", ...).
bool takeVersion(std::string_view& text) {
  std::string_view rest = text;
  if (!takeText(rest, "_") || !takeDigits(rest, 1, 9)) return false;
  text = rest;
  return true;
}

// What follows the base name in the numbered files a run leaves: a frame
// file on its way into the archive ("-0007.arf"), a numbered coordinate or
// velocity file of a run without ARCHIVE (".0007", ".0007v", "_2" when a
// retry found the name taken), a version of the failure dump (".err_2").
bool isNumberedLeftover(std::string_view rest) {
  if (takeText(rest, "-")) return takeDigits(rest, 4, 7) && rest == ".arf";
  if (takeText(rest, ".err")) return takeVersion(rest) && rest.empty();
  if (!takeText(rest, ".") || !takeDigits(rest, 4, 7)) return false;
  takeText(rest, "v");
  takeVersion(rest);
  return rest.empty();
}

// The directory part of the base name and its file-name part.
std::pair<std::string, std::string_view> splitBase(std::string_view base) {
  const std::size_t slash = base.rfind('/');
  if (slash == std::string_view::npos) return {".", base};
  return {std::string(base.substr(0, slash + 1)), base.substr(slash + 1)};
}

std::vector<std::string> numberedLeftovers(const char* base_name) {
  const auto [directory, stem] = splitBase(base_name);
  std::vector<std::string> found;
  v3Dir dir{};
  if (v3DirOpen(&dir, directory.c_str(), kV3DirRead) != 0) return found;
  std::vector<v3DirName> names(kNamesPerRead);
  int status = 0;
  do {
    std::uint64_t count = 0;
    status = v3DirRead(names.data(), &count, names.size(), &dir);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::string_view name(names[i]);
      if (name.starts_with(stem) && isNumberedLeftover(name.substr(stem.size()))) {
        found.push_back(std::string(base_name).append(name.substr(stem.size())));
      }
    }
  } while (status == 0);
  v3DirClose(&dir);
  return found;
}

}  // namespace

int DeleteNumberedLeftovers(const char* base_name) {
  int result = 0;
  for (const std::string& path : numberedLeftovers(base_name)) {
    if (v3FileDelete(path.c_str()) == -1) result = -1;
  }
  return result;
}

// The pending restart file and the numbered files of earlier starts go with
// them: none outlives its frames.
int DeleteFrameFiles(const char* base_name) {
  const int archive = deleteAll({named(base_name, ".arc")});
  ReachStage(CommitStage::archive_deleted);
  const int frames = deleteAll({named(base_name, ".dyn"), named(base_name, ".bed"), named(base_name, ".chk"),
                                named(base_name, kPendingRestartExtension)});
  const int leftovers = DeleteNumberedLeftovers(base_name);
  return archive == 0 && frames == 0 && leftovers == 0 ? 0 : -1;
}

int DeleteTemporaryFiles(const char* base_name) {
  return deleteAll({named(base_name, ".key"), named(base_name, ".prm"), named(base_name, ".xyz")});
}

// A stop request is meant for the unit that is ending here; left behind,
// it would end every later unit of the slot as faulty.
int DeleteWorkFiles(const char* base_name) {
  const HostNames& names = Host().names;
  // A results file cut by a kill while it was written never took its name.
  const int work = deleteAll({named(base_name, ".dat"), names.progress, named(base_name, ".end"),
                              names.results + kPartialFileExtension});
  v3FileDelete(named(base_name, ".err").c_str());
  // The engine's Poisson-Boltzmann term writes its solver molecule beside the
  // unit; most runs have none, so its absence is no failure.
  v3FileDelete((names.directory + "initial.pdb").c_str());
  const int log = deleteAll({named(base_name, ".log")});
  return work == 0 && log == 0 ? 0 : -1;
}

}  // namespace vlt
