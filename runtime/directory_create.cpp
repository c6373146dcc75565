#include "runtime/directory_create.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "runtime/directories.h"

namespace {

constexpr mode_t kCreateMode = 0750;

// The caller's text with levels cut off its end and put back again; every
// attempt converts the current text afresh.
class LevelChain {
 public:
  explicit LevelChain(const char* path) {
    std::size_t length = std::strlen(path);
    std::memcpy(text_, path, length + 1);
    if (length > 0 && text_[length - 1] == '/') text_[--length] = '\0';
    end_ = length;
    const char* bar = std::strchr(text_, '|');
    first_bar_ = bar == nullptr ? kNoBar : static_cast<std::size_t>(bar - text_);
  }

  int makeCurrent() const {
    char native[kV3PathSize];
    v3PathConvert(text_, native);
    return ::mkdir(native, kCreateMode) == 0 ? 0 : errno;
  }

  // Walks back to the previous '/', which becomes the end. Never passes the
  // start, a leading '/', or the first '|', so nothing before a '|' is made.
  bool cutLevel() {
    for (std::size_t i = end_; i-- > 0;) {
      if (i == 0 || i == first_bar_) return false;
      if (text_[i] == '/') {
        text_[i] = '\0';
        end_ = i;
        cuts_.push_back(i);
        return true;
      }
    }
    return false;
  }

  // Puts back the separator of the shallowest cut; false when none is left.
  bool restoreLevel() {
    if (cuts_.empty()) return false;
    const std::size_t at = cuts_.back();
    cuts_.pop_back();
    text_[at] = '/';
    end_ = std::strlen(text_);
    return true;
  }

 private:
  static constexpr std::size_t kNoBar = static_cast<std::size_t>(-1);
  char text_[kV3PathSize];
  std::size_t end_ = 0;
  std::size_t first_bar_ = kNoBar;
  std::vector<std::size_t> cuts_;
};

}  // namespace

int v3DirCreateChain(const char* path) {
  LevelChain chain(path);
  for (;;) {
    const int error = chain.makeCurrent();
    if (error == 0) {
      if (!chain.restoreLevel()) return 0;
    } else if (error != ENOENT || !chain.cutLevel()) {
      return kV3DirCreateFailed;
    }
  }
}
