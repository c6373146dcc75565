// Molecules and lists of molecules written as PDB or "delphi_pdb" files.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/text_files/grasp_pdb_text.h"
#include "toolkit/molecules/atoms/list_walk.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/text_files/pdb_writer.h"
#include "toolkit/molecules/file_io/text_file_output.h"

namespace vlt::toolkit {

namespace {

// The write_grasp_pdb mode of a format keyword, compared exactly.
std::optional<int> mode_of_keyword(const char* keyword) {
  // No keyword counts as an unknown one. Mixed case such as "Pdb" matches neither spelling and
  // gives no mode.
  if (keyword == nullptr) return std::nullopt;
  for (const char* plain : {"pdb", "PDB"})
    if (std::strcmp(keyword, plain) == 0) return 0;
  for (const char* delphi : {"delphi_pdb", "DELPHI_PDB"})
    if (std::strcmp(keyword, delphi) == 0) return 1;
  return std::nullopt;
}

bool checked_path(const char* path) {
  // Null and empty paths are both refused here, so the messages that print the path later can rely
  // on it being a string.
  if (path != nullptr && path[0] != '\0') return true;
  error_printf("file name length\n");
  return false;
}

// Call this after checked_path, since the path goes straight into the message.
std::optional<int> checked_mode(const char* keyword, const char* path) {
  const std::optional<int> mode = mode_of_keyword(keyword);
  if (!mode) error_printf("unknown molecule file format %s; %s not written\n", keyword != nullptr ? keyword : "", path);
  return mode;
}

// A molecule's atoms as records, with radii and charges (zeros where the
// molecule has none) when values are asked for.
struct MoleculeAtoms {
  std::vector<pdb_atom_record> records;
  std::vector<float> radii;
  std::vector<float> charges;
};

template <class Get>
void copy_if_set(int (*has)(int), Get get, int molecule, std::vector<float>& values) {
  // values must already have one element per atom, because get writes through the bare pointer.
  // Any answer other than 1 leaves the zeros in place.
  if (has(molecule) == 1) get(values.data(), molecule);
}

MoleculeAtoms atoms_of(int molecule, int n, bool values) {
  MoleculeAtoms atoms;
  // The records are sized before the call because molecule_to_pdb_array fills them through a
  // pointer; n must therefore be the molecule's own count, as writable_atom_count gives it.
  atoms.records.resize(static_cast<std::size_t>(n));
  molecule_to_pdb_array(molecule, atoms.records.data());
  if (values) {
    atoms.radii.assign(atoms.records.size(), 0.0f);
    atoms.charges.assign(atoms.records.size(), 0.0f);
    copy_if_set(vq_has_molecule_radii, vq_get_molecule_radii, molecule, atoms.radii);
    copy_if_set(vq_has_molecule_charges, vq_get_molecule_charges, molecule, atoms.charges);
  }
  return atoms;
}

// The atom count of a molecule that has atoms and whose records a table
// could hold; 0 otherwise, -1 for a handle that names no molecule.
int writable_atom_count(int molecule) {
  int n = 0;
  const int found = vq_get_molecule_atom_number(&n, molecule);
  // A negative answer is kept apart from the other failures, so that callers can tell a bad handle
  // (-1) from a molecule with nothing to write (0).
  if (found < 0) return -1;
  if (found != 1 || n < 1 || !table_count(n, sizeof(pdb_atom_record))) return 0;
  return n;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int write_molecule_pdb(const char* path, const char* keyword, int molecule) {
  if (!tk::checked_path(path)) return 0;
  const int n = tk::writable_atom_count(molecule);
  // Passes on 0 or -1 as it is; the keyword is not looked at in that case.
  if (n < 1) return n;
  const std::optional<int> mode = tk::checked_mode(keyword, path);
  if (!mode) return 0;
  const tk::MoleculeAtoms atoms = tk::atoms_of(molecule, n, *mode == 1);
  // Plain mode hands over null instead of the value vectors, which atoms_of left empty.
  return write_grasp_pdb(path, *mode, atoms.records.data(), n, *mode == 1 ? atoms.radii.data() : nullptr,
                         *mode == 1 ? atoms.charges.data() : nullptr);
}

int write_molecule_list_pdb(const char* path, const char* keyword, int list) {
  if (!tk::checked_path(path)) return 0;
  const std::optional<int> mode = tk::checked_mode(keyword, path);
  if (!mode) return 0;
  // A live object that is not a list gives 0, a handle to no live object -1.
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  const tk::GraspLayout layout = tk::grasp_layout(*mode);
  // The whole text is built in memory and written at the end, so a bad item or a failed append
  // returns before the path is touched. A list without items gives just the header.
  std::string text(layout.header);
  const std::vector<int> items = tk::walk_list_items(list);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const int n = tk::writable_atom_count(items[k]);
    // One unusable item gives up the whole list, and -1 and 0 are treated alike. The message
    // counts items from 1, so k = 0 is reported as item 1.
    if (n < 1) {
      error_printf("list item %d is no molecule with atoms; %s not written\n", static_cast<int>(k) + 1, path);
      return 0;
    }
    const tk::MoleculeAtoms atoms = tk::atoms_of(items[k], n, *mode == 1);
    if (!tk::append_atom_lines(text, atoms.records, layout.tail, atoms.radii.data(), atoms.charges.data())) return 0;
    // Closes each molecule with its own TER line, which keeps neighbours in the list apart.
    text += "TER\n";
  }
  return tk::write_text_file(path, text);
}
