/*
 * Carries a command-line tool from its arguments to its output file. RunTool wraps the body;
 * inside it, CommandLine sorts the arguments, the Parse functions turn option text into numbers,
 * and ReadInputFile and LoadSigningKey bring in the data. WriteOutputFile then publishes the
 * result through OutputFile. Failures travel as exceptions up to RunTool, so destructors wipe keys
 * and remove unfinished files on the way.
 */
#pragma once
// What the work-unit tools share besides the host's format code: their
// command lines, strict number reading, whole-file input, and output files
// that appear complete or not at all.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/signing_key.h"

namespace vlt::tools {

// A problem with the input or the system: the tool says what and exits 1.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A problem with the command line: the tool says what, shows its usage and exits 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kToolFailed = 1;
inline constexpr int kToolUsage = 2;

// Options of the form --name value and --flag; each may appear once.
class CommandLine {
 public:
  CommandLine(int count, char** arguments, const std::set<std::string>& valued,
              const std::set<std::string>& flags) {
    // Starts at 1 because argument 0 is the program's name. Positional arguments may repeat; only
    // options are checked for duplicates.
    for (int i = 1; i < count; ++i) {
      const std::string option = arguments[i];
      if (values_.contains(option) || flags_.contains(option)) throw UsageError(option + " given twice");
      if (flags.contains(option)) {
        flags_.insert(option);
      } else if (valued.contains(option)) {
        if (i + 1 >= count) throw UsageError(option + " needs a value");
        // The next argument is taken whatever it looks like, so a value may itself begin with a
        // dash.
        values_[option] = arguments[++i];
      } else if (option.starts_with("-")) {
        throw UsageError("unknown option " + option);
      } else {
        positional_.push_back(option);
      }
    }
  }

  // Asking for a value makes the option mandatory. The reference points into this object and is
  // valid only as long as it lives.
  const std::string& value(const std::string& option) const {
    const auto found = values_.find(option);
    if (found == values_.end()) throw UsageError(option + " is required");
    return found->second;
  }
  bool flag(const std::string& option) const { return flags_.contains(option); }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

inline std::uint32_t ParseCount(const std::string& text, const std::string& what) {
  // strtoull sets errno only on failure, so an old value has to be cleared first.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // A minus sign is refused here because strtoull accepts it and wraps: "-18446744073709551615"
  // would come back as 1. The end test catches trailing text such as "12x", and the last test
  // catches 4294967296, which still fits the wider type.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > UINT32_MAX) {
    throw UsageError(what + " must be a whole number from 0 to 4294967295, not \"" + text + "\"");
  }
  return static_cast<std::uint32_t>(value);
}

inline double ParseNumber(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", which the finite test refuses; "1e999" overflows and sets
  // errno.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    throw UsageError(what + " must be a number, not \"" + text + "\"");
  }
  return value;
}

inline std::uint32_t ParseHexWord(const std::string& text, const std::string& what) {
  // Only one prefix is removed: "0x1F" becomes "1F" and gives 31, while a bare "0x" leaves no
  // digits and is refused.
  const std::string digits = text.starts_with("0x") || text.starts_with("0X") ? text.substr(2) : text;
  const bool valid = !digits.empty() && digits.size() <= 8 &&
                     digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!valid) throw UsageError(what + " must be 1 to 8 hexadecimal digits, not \"" + text + "\"");
  // Eight digits are at most 32 bits, so the conversion cannot overflow and errno needs no test.
  return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

inline std::vector<std::uint8_t> ReadInputFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path + ": " + std::strerror(errno));
  // An empty file gives an empty vector, not an error.
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw ToolError("cannot read " + path);
  return bytes;
}

// Key material that is wiped however the tool leaves its scope.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  WipedBytes() = default;
  explicit WipedBytes(std::vector<std::uint8_t> content) : bytes(std::move(content)) {}
  // Not copyable, so the wrapper cannot be duplicated by accident.
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  ~WipedBytes() { WipeMemory(bytes.data(), bytes.size()); }
};

struct WipedKey {
  SigningKey key{};
  WipedKey() = default;
  WipedKey(const WipedKey&) = delete;
  WipedKey& operator=(const WipedKey&) = delete;
  ~WipedKey() { WipeMemory(key.data(), key.size()); }
};

inline void LoadSigningKey(const std::string& path, WipedKey& out) {
  // The null argument skips the frame constants, which this wrapper has no place for.
  if (DeriveSigningKeyFrom(path, out.key, nullptr) != 0) {
    throw ToolError("cannot use key file " + path + ": it must exist and hold exactly " +
                    std::to_string(kKeyFileSize) + " bytes");
  }
}

// An output written under a temporary name beside its final one and moved
// there only once complete; dropped unfinished, it leaves nothing behind.
class OutputFile {
 public:
  enum class Existing { replace, refuse };

  OutputFile(std::string path, mode_t mode, Existing existing)
      : path_(std::move(path)), temporary_(path_ + ".XXXXXX"), existing_(existing) {
    // mkstemp replaces the six X characters in place and creates the file under that unused name,
    // readable by its owner only; the requested mode is set afterwards. If it fails, the
    // constructor throws and the destructor does not run, so there is nothing to remove.
    descriptor_ = ::mkstemp(temporary_.data());
    if (descriptor_ < 0) throw ToolError("cannot create a file beside " + path_ + ": " + std::strerror(errno));
    ::fchmod(descriptor_, mode);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!finished_) ::unlink(temporary_.c_str());
  }

  void write(std::span<const std::uint8_t> bytes) {
    // A write may take fewer bytes than offered: if 600 of 1000 are taken, the next round offers
    // the other 400. An interrupted call is repeated, and a result of 0 counts as failure so that
    // the loop cannot spin forever.
    while (!bytes.empty()) {
      const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  // Call once, after the last write. The data is synced before the final name appears, and the
  // file is closed even when the sync failed.
  void finish() {
    const bool synced = ::fsync(descriptor_) == 0;
    const bool closed = ::close(descriptor_) == 0;
    // Cleared before any throw, so the destructor does not close the same descriptor again.
    descriptor_ = -1;
    if (!synced || !closed) throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
    // Temporary and final name share a directory, as both link and rename need one file system.
    // The link gives the finished file a second name, after which the temporary one is removed;
    // the rename replaces an existing file in one step.
    if (existing_ == Existing::refuse) {
      // A link fails when the name exists, so an existing file is never replaced.
      if (::link(temporary_.c_str(), path_.c_str()) != 0) {
        throw ToolError(errno == EEXIST ? path_ + " exists already; it is not overwritten"
                                        : "cannot create " + path_ + ": " + std::strerror(errno));
      }
      ::unlink(temporary_.c_str());
    } else if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      throw ToolError("cannot create " + path_ + ": " + std::strerror(errno));
    }
    // Reached only on success; after any throw above, the destructor still removes the temporary
    // file.
    finished_ = true;
  }

 private:
  // Must stay declared before temporary_, which is initialised from it.
  std::string path_;
  std::string temporary_;
  Existing existing_;
  int descriptor_ = -1;
  bool finished_ = false;
};

inline void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                            OutputFile::Existing existing = OutputFile::Existing::replace) {
  // If a later call throws, this object's destructor discards the partial file and the target
  // keeps its earlier content.
  OutputFile output(path, mode, existing);
  output.write(bytes);
  output.finish();
}

// Runs a tool's body: its errors become a message on standard error and an exit code.
template <typename Body>
int RunTool(const char* name, const char* usage, Body body) {
  // UsageError is caught first because it is also a std::exception. ToolError and library errors
  // such as a failed allocation reach the second handler and show no usage text.
  try {
    body();
    return 0;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s\n%s", name, error.what(), usage);
    return kToolUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return kToolFailed;
  }
}

}  // namespace vlt::tools
