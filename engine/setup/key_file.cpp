/*
 * Splits a file name into the run's base name and directory, loads the key file found through them
 * and sets the run-control switches from its lines. The order in basefile matters: getkey builds
 * its file names from the lengths set just before, and control reads the lines that getkey has
 * stored. Without a key file the line count stays 0 and the switches keep their defaults.
 */
#include "engine/setup/key_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/free_format.h"
#include "engine/setup/host_callbacks.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/versioned_names.h"

namespace vlt::engine {
namespace {

// A word that runs up to a key line's last column is not taken, so the
// host's parameters line has to end before the key-line width does.
static_assert(kLongestHostKeyLine < kKeyLineLength);

// Control characters such as tabs count as blank, and so does an empty record. The cast keeps
// bytes above 127 from turning negative and passing as blanks where char is signed.
bool isBlankRecord(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

bool isPathSeparator(char c) { return c == '/' || c == '\\' || c == ']' || c == ':' || c == '~'; }
bool isDirectoryEnd(char c) { return isPathSeparator(c) || c == '.'; }

// A separator cancels a dot found before it, so only a dot in the last path component cuts the
// name. In "run.1/mol.xyz" the dot at 4 sets the cut to 3, the slash at 6 puts it back to 13, and
// the dot at 10 leaves 9: "run.1/mol".
int baseLength(std::string_view name, int length) {
  int cut = length;
  for (int p = 1; p <= length; ++p) {
    const char c = name[static_cast<std::size_t>(p - 1)];
    if (c == '.') cut = p - 1;
    if (isPathSeparator(c)) cut = length;
  }
  return std::min(length, cut);
}

// The length includes the separator itself, so keyFileName can append a file name directly;
// "run.1/mol" gives 6. With 0 the directory text is empty and the name is relative to the working
// directory.
int directoryLength(std::string_view name, int base_length) {
  for (int p = base_length; p >= 1; --p) {
    if (isDirectoryEnd(name[static_cast<std::size_t>(p - 1)])) return p;
  }
  return 0;
}

// The key file's name, or an empty text when there is none.
std::string keyFileName(const FileNames& names) {
  std::string name = std::string(names.base()) + ".key";
  if (RecordFiles::exists(name)) return name;
  name = std::string(names.directory()) + "morvin.key";
  if (RecordFiles::exists(name)) return name;
  return {};
}

void storeKeyLine(Engine& e, std::string_view record) {
  KeyLines& keys = e.key_lines;
  ++keys.count;
  keys.lines[static_cast<std::size_t>(keys.count)].assign(record);
  // Tested after the line is stored: the line that brings the count up to kMaxKeyLines is already
  // fatal, so a run goes on with at most one line fewer than that.
  if (keys.count == kMaxKeyLines) {
    fatalWith(e, " GETKEY  --  Keyfile Too Large; Increase MAXKEY");
  }
}

void readKeyLines(Engine& e, const std::string& name) {
  const int unit = freeunit(e);
  e.files.open(unit, name, FileStatus::old_file);
  e.files.rewind(unit);
  std::string record;
  while (e.files.read(unit, record, kKeyLineLength) == ReadResult::ok) {
    // Blank records are dropped before they are counted, so they do not use up the limit.
    if (!isBlankRecord(record)) storeKeyLine(e, record);
  }
  e.files.close(unit);
}

void echoLines(Engine& e) {
  bool first_echo = true;
  for (int i = 1; i <= e.key_lines.count; ++i) {
    const FixedText<kKeyLineLength>& line = e.key_lines.lines[static_cast<std::size_t>(i)];
    const KeywordLine first(line);
    if (first.word.trimmed() != "ECHO") continue;
    // One empty record sets the echoed block apart, and it is written only if there is an ECHO
    // line.
    if (first_echo) e.files.write(e.io_units.output, "");
    first_echo = false;
    const std::string_view rest = first.rest;
    e.files.write(e.io_units.output, rest.substr(0, static_cast<std::size_t>(trimtext(rest))));
  }
}

// Reads into a copy, so the setting changes only when the read succeeds.
void readDigits(OutputSwitches& switches, std::string_view rest) {
  int digits = switches.digits;
  if (FreeFormat(rest).read(digits)) switches.digits = digits;
}

// Keywords here only turn switches on, so their order in the key file does not matter; of several
// readable DIGITS lines the last one counts.
void applyControlKeyword(Engine& e, std::string_view keyword, std::string_view rest) {
  OutputSwitches& output = e.output_switches;
  RunSwitches& run = e.run_switches;
  if (keyword == "DIGITS") {
    readDigits(output, rest);
  } else if (keyword == "VERBOSE") {
    output.verbose = 1;
  } else if (keyword == "DEBUG") {
    output.debug = 1;
    output.verbose = 1;
  } else if (keyword == "EXIT-PAUSE") {
    output.exit_pause = 1;
  } else if (keyword == "ARCHIVE") {
    run.archive = 1;
  } else if (keyword == "BINARY") {
    run.binary = 1;
  } else if (keyword == "SAVE-CYCLE") {
    run.save_cycle = 1;
  }
  // NOVERSION and OVERWRITE are known words that change nothing.
}

}  // namespace

void basefile(Engine& e, std::string_view name) {
  FileNames& names = e.file_names;
  names.name.assign(name);
  const std::string_view text = names.name.view();
  const int length = trimtext(text);
  names.base_length = baseLength(text, length);
  names.directory_length = directoryLength(text, names.base_length);
  getkey(e);
  control(e);
}

void getkey(Engine& e) {
  // Cleared before the search, so that lines of an earlier key file do not survive when none is
  // found.
  e.key_lines.count = 0;
  const std::string name = keyFileName(e.file_names);
  if (name.empty()) return;
  readKeyLines(e, name);
  echoLines(e);
}

void control(Engine& e) {
  // Everything goes back to its default first, since a key line can only switch a setting on.
  e.output_switches.digits = 4;
  e.output_switches.verbose = 0;
  e.output_switches.debug = 0;
  e.output_switches.exit_pause = 0;
  e.output_switches.abort = 0;
  RunSwitches& run = e.run_switches;
  run.archive = run.binary = run.noversion = run.overwrite = run.save_cycle = 0;
  for (int i = 1; i <= e.key_lines.count; ++i) {
    const FixedText<kKeyLineLength>& line = e.key_lines.lines[static_cast<std::size_t>(i)];
    const KeywordLine first(line);
    applyControlKeyword(e, first.word.trimmed(), first.rest);
  }
}

}  // namespace vlt::engine
