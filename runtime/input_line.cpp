#include "runtime/file_operations.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr std::uint64_t kEndOfInput = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kSilentMode = 1;

// The terminal settings of standard input for the time of one line. When
// standard input is not a terminal every call here fails without effect.
class EchoSetting {
 public:
  explicit EchoSetting(std::uint32_t mode) : want_echo_(mode != kSilentMode) {
    kept_valid_ = ::tcgetattr(STDIN_FILENO, &kept_) == 0;
    if (!kept_valid_) return;
    termios changed = kept_;
    if (want_echo_) {
      changed.c_lflag |= ECHO;
    } else {
      changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    }
    changed.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &changed);
  }
  ~EchoSetting() {
    if (kept_valid_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &kept_);
  }
  EchoSetting(const EchoSetting&) = delete;
  EchoSetting& operator=(const EchoSetting&) = delete;

  // False only for a terminal that did not take the echo setting asked for.
  bool took() const {
    if (!kept_valid_) return true;
    termios now{};
    if (::tcgetattr(STDIN_FILENO, &now) != 0) return true;
    return ((now.c_lflag & ECHO) != 0) == want_echo_;
  }

 private:
  bool want_echo_;
  bool kept_valid_ = false;
  termios kept_{};
};

}  // namespace

std::uint64_t v3InputLine(char* buffer, std::uint64_t size, std::uint32_t mode) {
  if (buffer == nullptr || size == 0) return 0;
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  const EchoSetting echo(mode);
  if (!echo.took()) return 0;
  // An end of input seen by an earlier line must not end this one at once.
  std::clearerr(stdin);
  std::uint64_t stored = 0;
  bool any = false;
  int c = std::getchar();
  for (; c != EOF && c != '\n'; c = std::getchar()) {
    any = true;
    if (stored + 1 < size) buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = '\0';
  if (c == EOF && !any) return kEndOfInput;
  return stored;
}
