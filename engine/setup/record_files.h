#pragma once
// The engine's record-oriented text files: numbered units 1-99 opened by
// name with status old, new or replace; records read as fixed-length
// blank-padded texts; records written whole. Unit 5 is the input unit
// (standard input unless a test gives another stream). Writes to a unit that
// is not open are dropped.
//
// File names may carry trailing blanks (and a NUL ends them): the platform
// sees the name without them. Files are sequential: every record written
// becomes the file's last, so the first write after opening, a rewind or a
// read cuts the file at that point. Output is buffered; a prompt, a rewind
// and close flush it.
//
// The input unit is always open; it cannot be opened by name, and a rewind
// of it does nothing. Reading from a unit that is not open is an error; at
// the end of the file or after an error the record comes back all blank.
//
// Unit 0, the console's error stream, is no numbered unit: it is written
// through writeError only, so a log unit that was never opened (0) cannot
// reach it.

#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/setup/capacities.h"

namespace vlt::engine {

enum class FileStatus { old_file, new_file, replace };

enum class ReadResult { ok, end_of_file, error };

class RecordFiles {
 public:
  RecordFiles();
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // old: the file must exist; new: it must not; replace: created or emptied.
  // false when that cannot be done (the unit stays closed).
  bool open(int unit, std::string_view name, FileStatus status);
  // false when a write to the unit failed since it was opened, or the close
  // itself failed (a full disk): the file cannot be trusted then.
  bool close(int unit);
  bool isOpen(int unit) const;
  static bool exists(std::string_view name);
  // from takes to's place in one atomic step (an existing to is replaced).
  static bool rename(std::string_view from, std::string_view to);
  // A missing file counts as removed.
  static bool remove(std::string_view name);
  // Reading and writing start again at the first record; a file written
  // after a rewind ends at the last record written.
  void rewind(int unit);

  // The next record cut or blank-padded to width characters.
  ReadResult read(int unit, std::string& record, std::size_t width);
  ReadResult skip(int unit);
  void write(int unit, std::string_view record);    // one record
  void prompt(int unit, std::string_view text);     // no record end

  // The input unit's stream (standard input by default).
  void setInput(std::istream* input);

  // One record on the console's error stream (standard error by default).
  void writeError(std::string_view record);
  void setError(std::ostream* error);

 private:
  struct Units;
  std::unique_ptr<Units> units_;
};

}  // namespace vlt::engine
