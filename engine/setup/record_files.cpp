/*
 * Reads and writes text records on numbered units, each backed by a C stream with its own buffer.
 * A unit remembers whether it last read or wrote; beginReading and beginWriting use this to
 * reposition the stream when the direction changes and to cut the file where writing starts. The
 * input unit has no slot in the table and reads from a C++ stream instead. On a unit that is not
 * open, writes do nothing and reads report an error.
 */
#include "engine/setup/record_files.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>
#include <vector>

namespace vlt::engine {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

enum class Access { none, reading, writing };

struct FileUnit {
  std::FILE* file = nullptr;
  Access last = Access::none;
  // Handed to setvbuf, so it must neither move nor be freed while file is open.
  std::vector<char> buffer;
};

// File names are blank-padded texts; the platform sees them without the
// padding (and, as a C string would, up to a NUL at most).
std::string pathOf(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
  return std::string(name);
}

std::FILE* openOld(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+");
  // A file we may only read is still an existing file to read from.
  if (file == nullptr && (errno == EACCES || errno == EROFS)) file = std::fopen(path.c_str(), "r");
  return file;
}

std::FILE* openWithStatus(const std::string& path, FileStatus status) {
  switch (status) {
    case FileStatus::old_file:
      return openOld(path);
    case FileStatus::new_file:
      // The x makes the call fail when the file already exists, whereas "w+" below empties it.
      return std::fopen(path.c_str(), "w+x");
    case FileStatus::replace:
      return std::fopen(path.c_str(), "w+");
  }
  return nullptr;
}

// A sequential file ends at the last record written: the first write after
// opening, a rewind or a read cuts the file at the current position.
void beginWriting(FileUnit& unit) {
  if (unit.last == Access::writing) return;
  // C requires a positioning call between reading and writing on one stream. It also makes the
  // position that of the last record taken, not of the data buffered ahead.
  std::fseek(unit.file, 0, SEEK_CUR);
  const off_t position = ftello(unit.file);
  if (position >= 0) {
    // After two records of 10 characters and their line feeds the position is 22, and everything
    // behind it goes. Writing to an old file straight after opening cuts it at 0.
    const int truncated = ::ftruncate(::fileno(unit.file), position);
    static_cast<void>(truncated);
  }
  unit.last = Access::writing;
}

void beginReading(FileUnit& unit) {
  if (unit.last == Access::writing) std::fseek(unit.file, 0, SEEK_CUR);
  unit.last = Access::reading;
}

// One line into record (at most width characters of it kept); a last line
// without line feed is a record too.
ReadResult readLine(std::FILE* file, std::string& record, std::size_t width) {
  // The unlocked call skips the stream's lock, so a unit must not be used by two threads at once.
  int c = getc_unlocked(file);
  if (c == EOF) return std::ferror(file) ? ReadResult::error : ReadResult::end_of_file;
  while (c != EOF && c != '\n') {
    // Characters beyond width are still consumed, so the next read starts on the next line.
    if (record.size() < width) record.push_back(static_cast<char>(c));
    c = getc_unlocked(file);
  }
  return (c == EOF && std::ferror(file)) ? ReadResult::error : ReadResult::ok;
}

ReadResult readInputLine(std::istream& input, std::string& record, std::size_t width) {
  std::string line;
  if (!std::getline(input, line)) return input.bad() ? ReadResult::error : ReadResult::end_of_file;
  record.assign(line, 0, std::min(line.size(), width));
  return ReadResult::ok;
}

}  // namespace

struct RecordFiles::Units {
  std::array<FileUnit, kLastUnit + 1> units;
  // Both streams are borrowed: whoever sets them keeps them alive.
  std::istream* input = &std::cin;
  std::ostream* error = &std::cerr;

  // Null for the input unit too, which is why it can be neither opened nor closed as a file.
  FileUnit* slot(int unit) {
    if (unit < kFirstUnit || unit > kLastUnit || unit == kInputUnit) return nullptr;
    return &units[static_cast<std::size_t>(unit)];
  }
  FileUnit* open(int unit) {
    FileUnit* u = slot(unit);
    return (u != nullptr && u->file != nullptr) ? u : nullptr;
  }
};

RecordFiles::RecordFiles() : units_(std::make_unique<Units>()) {}

RecordFiles::~RecordFiles() {
  for (int unit = kFirstUnit; unit <= kLastUnit; ++unit) close(unit);
}

bool RecordFiles::open(int unit, std::string_view name, FileStatus status) {
  FileUnit* u = units_->slot(unit);
  if (u == nullptr) return false;
  // Happens before the new name is tried, so a failed open leaves the unit closed.
  close(unit);
  const std::string path = pathOf(name);
  if (path.empty()) return false;
  std::FILE* file = openWithStatus(path, status);
  if (file == nullptr) return false;
  u->buffer.resize(kBufferSize);
  // Has to come before the first read or write on the stream.
  std::setvbuf(file, u->buffer.data(), _IOFBF, u->buffer.size());
  u->file = file;
  u->last = Access::none;
  return true;
}

bool RecordFiles::close(int unit) {
  FileUnit* u = units_->open(unit);
  // Closing a unit that is not open counts as success.
  if (u == nullptr) return true;
  // Must be asked before fclose, which ends the stream. fclose itself can still fail while
  // flushing the last records, so both results count.
  const bool written = std::ferror(u->file) == 0;
  const bool closed = std::fclose(u->file) == 0;
  u->file = nullptr;
  u->last = Access::none;
  return written && closed;
}

bool RecordFiles::isOpen(int unit) const {
  if (unit == kInputUnit) return true;
  return units_->open(unit) != nullptr;
}

bool RecordFiles::exists(std::string_view name) {
  const std::string path = pathOf(name);
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool RecordFiles::rename(std::string_view from, std::string_view to) {
  const std::string old_path = pathOf(from);
  const std::string new_path = pathOf(to);
  return !old_path.empty() && !new_path.empty() && std::rename(old_path.c_str(), new_path.c_str()) == 0;
}

bool RecordFiles::remove(std::string_view name) {
  const std::string path = pathOf(name);
  // A file that was not there counts as removed.
  return !path.empty() && (std::remove(path.c_str()) == 0 || errno == ENOENT);
}

void RecordFiles::rewind(int unit) {
  FileUnit* u = units_->open(unit);
  if (u == nullptr) return;
  std::fseek(u->file, 0, SEEK_SET);
  std::clearerr(u->file);
  // The next write therefore cuts the file at its start.
  u->last = Access::none;
}

ReadResult RecordFiles::read(int unit, std::string& record, std::size_t width) {
  record.clear();
  ReadResult result = ReadResult::error;
  if (unit == kInputUnit) {
    result = readInputLine(*units_->input, record, width);
  } else if (FileUnit* u = units_->open(unit)) {
    beginReading(*u);
    result = readLine(u->file, record, width);
  }
  if (result != ReadResult::ok) record.clear();
  // The caller gets exactly width characters in every case: "ATOM" read with width 8 gains four
  // blanks, and a failed read gives only blanks.
  record.resize(width, ' ');
  return result;
}

ReadResult RecordFiles::skip(int unit) {
  std::string ignored;
  // Width 0 keeps nothing but still consumes the whole line.
  return read(unit, ignored, 0);
}

void RecordFiles::write(int unit, std::string_view record) {
  FileUnit* u = units_->open(unit);
  if (u == nullptr) return;
  beginWriting(*u);
  std::fwrite(record.data(), 1, record.size(), u->file);
  std::fputc('\n', u->file);
}

void RecordFiles::prompt(int unit, std::string_view text) {
  FileUnit* u = units_->open(unit);
  if (u == nullptr) return;
  beginWriting(*u);
  std::fwrite(text.data(), 1, text.size(), u->file);
  // Without a line feed the text could stay in the buffer while the program already waits for the
  // answer.
  std::fflush(u->file);
}

void RecordFiles::setInput(std::istream* input) { units_->input = input != nullptr ? input : &std::cin; }

void RecordFiles::writeError(std::string_view record) { *units_->error << record << '\n'; }

void RecordFiles::setError(std::ostream* error) { units_->error = error != nullptr ? error : &std::cerr; }

}  // namespace vlt::engine
