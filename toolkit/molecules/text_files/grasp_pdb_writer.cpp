// Record arrays and bare points written as ATOM-line files.

#include <span>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/text_files/grasp_pdb_text.h"
#include "toolkit/molecules/text_files/pdb_writer.h"
#include "toolkit/molecules/file_io/text_file_output.h"

namespace tk = vlt::toolkit;

// Checks the arguments, builds the whole text and only then calls write_text_file, so a record
// that does not fit is reported before the output path is used.
int write_grasp_pdb(const char* path, int mode, const pdb_atom_record* records, int count, const float* radii,
                    const float* charges) {
  const char* shown = path != nullptr ? path : "";
  // A count of 0 is accepted even with null records; the result is the header, if any, and the TER
  // line.
  if (count < 0 || (count > 0 && records == nullptr)) {
    error_printf("no atoms to write to %s\n", shown);
    return 0;
  }
  const tk::GraspLayout layout = tk::grasp_layout(mode);
  // Radii and charges are required only when the mode has a tail and there are atoms to write.
  if (layout.tail != tk::LineTail::none && count > 0 && (radii == nullptr || charges == nullptr)) {
    error_printf("no radii or charges to write to %s\n", shown);
    return 0;
  }
  std::string text(layout.header);
  const std::span<const pdb_atom_record> atoms(records, static_cast<std::size_t>(count));
  if (!tk::append_atom_lines(text, atoms, layout.tail, radii, charges)) return 0;
  text += "TER\n";
  return tk::write_text_file(path, text);
}

// Turns each point into a record named C and hands the records on. Mode -1 has no tail, which is
// why null radii and charges are accepted there.
int write_points_as_atoms(const float* points, int count, const char* path) {
  if (count < 0 || (count > 0 && points == nullptr)) {
    error_printf("no points to write to %s\n", path != nullptr ? path : "");
    return 0;
  }
  std::vector<pdb_atom_record> atoms(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    atoms[i].x = points[3 * i];
    atoms[i].y = points[3 * i + 1];
    atoms[i].z = points[3 * i + 2];
    tk::set_field(atoms[i].atom_name, "C");
  }
  return write_grasp_pdb(path, -1, atoms.data(), count, nullptr, nullptr);
}
