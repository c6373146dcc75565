#include "engine/setup/cgroup_cpu_limit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>

namespace vlt::engine {
namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find_first_not_of(separators, at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    parts.push_back(text.substr(start, end - start));
    at = end;
  }
  return parts;
}

std::vector<std::string_view> words(std::string_view text) { return split(text, " \t\n"); }

// A decimal integer and nothing else ("-1" is one; "+1", "1.5", "" are not).
std::optional<std::int64_t> integer(std::string_view word) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<int> wholeCpus(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<int>(std::clamp<std::int64_t>(*quota / *period, 1, INT_MAX));
}

// The one word a file holds, or nothing.
std::optional<std::string_view> onlyWord(std::string_view text) {
  const std::vector<std::string_view> all = words(text);
  if (all.size() != 1) return std::nullopt;
  return all[0];
}

bool lists(std::string_view comma_list, std::string_view name) {
  const std::vector<std::string_view> names = split(comma_list, ",");
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A path as the kernel gives it: absolute, and with no step upward (a
// cgroup outside a container's namespace shows as "/.." and is not ours).
bool plainPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  const std::vector<std::string_view> steps = split(path, "/");
  return std::find(steps.begin(), steps.end(), "..") == steps.end();
}

// The cgroup path of the line "id:controllers:path" for the hierarchy
// asked for: id 0 with no controllers is the unified one.
std::optional<std::string_view> cgroupPath(std::string_view proc_cgroup, std::string_view controller) {
  for (const std::string_view line : split(proc_cgroup, "\n")) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    const bool wanted = controller.empty() ? id == "0" && controllers.empty()
                                           : id != "0" && lists(controllers, controller);
    if (wanted) return plainPath(path) ? std::optional(path) : std::nullopt;
  }
  return std::nullopt;
}

int octalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// mountinfo writes a space, tab, newline or backslash in a path as \ooo.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool escape = field[i] == '\\' && i + 3 < field.size() && octalDigit(field[i + 1]) >= 0 &&
                        octalDigit(field[i + 2]) >= 0 && octalDigit(field[i + 3]) >= 0;
    if (escape) {
      text += static_cast<char>(octalDigit(field[i + 1]) * 64 + octalDigit(field[i + 2]) * 8 + octalDigit(field[i + 3]));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

struct Mount {
  std::string root;   // the hierarchy's path that is mounted
  std::string point;  // where
};

// A line of mountinfo: "id parent major:minor root point options
// [optional fields] - type source super-options".
std::optional<Mount> cgroupMount(std::string_view line, std::string_view controller) {
  const std::vector<std::string_view> fields = words(line);
  const auto dash = std::find(fields.begin(), fields.end(), "-");
  if (dash - fields.begin() < 6 || fields.end() - dash < 4) return std::nullopt;
  const std::string_view type = dash[1];
  const std::string_view super_options = dash[3];
  const bool wanted = controller.empty() ? type == "cgroup2" : type == "cgroup" && lists(super_options, controller);
  if (!wanted) return std::nullopt;
  Mount mount{unescaped(fields[3]), unescaped(fields[4])};
  if (!plainPath(mount.root) || !plainPath(mount.point)) return std::nullopt;
  return mount;
}

// The part of path below root, "" for root itself; nullopt when path lies
// elsewhere.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
  if (root == "/") return path == "/" ? std::string_view() : path;
  if (path == root) return std::string_view();
  if (path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/') {
    return path.substr(root.size());
  }
  return std::nullopt;
}

// Where the cgroup lies: the mount point of its hierarchy and its path
// below the mount's root ("" for the root itself).
struct Placement {
  std::string point;
  std::string inside;
};

std::optional<Placement> placement(std::string_view proc_cgroup, std::string_view mountinfo,
                                   std::string_view controller) {
  const std::optional<std::string_view> path = cgroupPath(proc_cgroup, controller);
  if (!path) return std::nullopt;
  for (const std::string_view line : split(mountinfo, "\n")) {
    const std::optional<Mount> mount = cgroupMount(line, controller);
    if (!mount) continue;
    const std::optional<std::string_view> inside = below(*path, mount->root);
    if (!inside) continue;
    return Placement{mount->point, std::string(*inside)};
  }
  return std::nullopt;
}

std::string joined(const std::string& point, std::string_view inside) {
  return point == "/" && !inside.empty() ? std::string(inside) : point + std::string(inside);
}

}  // namespace

std::optional<int> cpuMaxLimit(std::string_view cpu_max) {
  const std::vector<std::string_view> fields = words(cpu_max);
  if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
  return wholeCpus(integer(fields[0]), integer(fields[1]));
}

std::optional<int> cfsQuotaLimit(std::string_view quota, std::string_view period) {
  const std::optional<std::string_view> quota_word = onlyWord(quota);
  const std::optional<std::string_view> period_word = onlyWord(period);
  if (!quota_word || !period_word) return std::nullopt;
  return wholeCpus(integer(*quota_word), integer(*period_word));
}

std::optional<std::string> cgroupDirectory(std::string_view proc_cgroup, std::string_view mountinfo,
                                           std::string_view controller) {
  const std::optional<Placement> at = placement(proc_cgroup, mountinfo, controller);
  if (!at) return std::nullopt;
  return joined(at->point, at->inside);
}

std::vector<std::string> cgroupDirectories(std::string_view proc_cgroup, std::string_view mountinfo,
                                           std::string_view controller) {
  const std::optional<Placement> at = placement(proc_cgroup, mountinfo, controller);
  if (!at) return {};
  std::vector<std::string> directories;
  std::string_view inside = at->inside;
  while (true) {
    directories.push_back(joined(at->point, inside));
    if (inside.empty()) return directories;
    inside = inside.substr(0, inside.rfind('/'));
  }
}

}  // namespace vlt::engine
