// A mol2 file copied with new coordinates, for superposition results.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/molecules/text_files/mol2_lines.h"
#include "toolkit/molecules/text_files/mol2_reader.h"

namespace vlt::toolkit {

namespace {

// Returns the failure status itself, so callers can report and return in one statement. A null
// path is shown as empty text.
int cannot_open(const char* path) {
  std::printf("ERROR in re_write_mol2 Can not open file %s\n", path != nullptr ? path : "");
  return 0;
}

// The whole fields of the file are kept: the copy loses nothing but the
// old coordinates.
std::string atom_line_with(const Mol2AtomLine& atom, const pdb_atom_record& record) {
  // The "%1s" conversions with an empty string each print one blank as a separator. The widths are
  // minimums: a long name shifts the columns after it but is not cut.
  return format_text("%7d%1s%-6s%12.4f%10.4f%10.4f%1s%-5s%6s%1s%-9s%10.4f\n", atom.id, "", atom.name.c_str(),
                     static_cast<double>(record.x), static_cast<double>(record.y), static_cast<double>(record.z), "",
                     atom.type.c_str(), atom.substructure_id.c_str(), "", atom.substructure_name.c_str(), atom.charge);
}

// The copy as it is to be written; nullopt after a queued error.
std::optional<std::string> rewritten(std::FILE* input, const char* path, const char* molecule_name,
                                     const char* reference_name, const pdb_atom_record* records, int count) {
  std::string out = "# Modified by QV/PLW/RWT shape-comparison code\n";
  out += format_text("# molecule %s is overlayed onto %s\n", molecule_name != nullptr ? molecule_name : "",
                     reference_name != nullptr ? reference_name : "");
  // No width is given, so lines are copied whole, unlike in the readers, which keep only the first
  // part of a line.
  Mol2Lines lines(input);
  std::string line;
  while (lines.next(line)) {
    out += line;
    // Every line ending comes out as LF, also where the input had CR or CR LF or where its last
    // line had none.
    out += '\n';
    if (!is_atom_header(line)) continue;
    const int header = lines.line_number();
    // Each atom section starts again at record 0. Lines beyond the first count atoms return to the
    // outer loop and are copied with their old coordinates.
    for (int k = 0; k < count; ++k) {
      std::optional<Mol2AtomLine> atom;
      // The optional starts empty for each atom, so the end of the stream, a section line and an
      // unreadable atom line all reach the same error below.
      if (lines.next(line) && !is_section_line(line)) atom = parse_mol2_atom_line(line);
      if (!atom) {
        error_printf("re_write_mol2: the atom section of line %d of %s holds no atom line %d of %d; nothing written\n",
                     header, path, k + 1, count);
        return std::nullopt;
      }
      out += atom_line_with(*atom, records[k]);
    }
  }
  return out;
}

// The text added to the file; on a failed write the file is given back its
// old length (or removed, when it was made here) rather than left cut short.
bool write_all(const char* path, const std::string& text, bool append) {
  OwnedFile file(std::fopen(path, append ? "a+" : "w"));
  if (!file) {
    cannot_open(path);
    return false;
  }
  long previous = 0;
  if (append && std::fseek(file.get(), 0, SEEK_END) == 0) previous = std::max(0L, std::ftell(file.get()));
  // Flushing here brings errors in writing buffered text to light before success is reported.
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
  // The file is released and closed by hand because the result of fclose counts too; a late write
  // error can first show there.
  const bool closed = std::fclose(file.release()) == 0;
  if (written && closed) return true;
  error_printf("re_write_mol2: writing %s failed\n", path);
  std::error_code ignored;
  // Something other than a regular file, such as a device, is neither resized nor removed.
  if (std::filesystem::is_regular_file(path, ignored)) {
    if (append)
      std::filesystem::resize_file(path, static_cast<std::uintmax_t>(previous), ignored);
    else
      std::filesystem::remove(path, ignored);
  }
  return false;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int re_write_mol2(const char* molecule_name, const char* reference_name, const char* input_path,
                  const char* output_path, int, const pdb_atom_record* records, int count, const void*, const void*,
                  int append) {
  if (count < 0 || (count > 0 && records == nullptr)) return 0;
  if (input_path == nullptr) return tk::cannot_open(input_path);
  std::optional<std::string> text;
  {
    // The block closes the input before the output is opened. With the copy already complete in
    // memory, both paths may name the same file.
    const tk::OwnedFile input(std::fopen(input_path, "r"));
    if (!input) return tk::cannot_open(input_path);
    text = tk::rewritten(input.get(), input_path, molecule_name, reference_name, records, count);
  }
  if (!text) return 0;
  if (output_path == nullptr) return tk::cannot_open(output_path);
  // Only the value 1 appends; any other value writes the file from its start.
  return tk::write_all(output_path, *text, append == 1) ? 1 : 0;
}
