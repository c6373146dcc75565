// Molecule to records and back. Work copies live in plain vectors rather
// than in the molecule's table: there they would stand beside the
// molecule's own "coordinates" under the same name.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

namespace {

// The two getters of one kind of name work in order: bytes tells the size of the packed block of
// names, and get fills a buffer of that size.
struct NameAccess {
  int (*bytes)(int handle);
  int (*get)(char* buffer, int size, int handle);
};

constexpr NameAccess kAtomNames{vq_get_molecule_atom_names_bytes, vq_get_molecule_atom_names};
constexpr NameAccess kResidueNames{vq_get_molecule_residue_names_bytes, vq_get_molecule_residue_names};
constexpr NameAccess kChainNames{vq_get_molecule_chain_names_bytes, vq_get_molecule_chain_names};

// The stored names of one kind, at most n of them; a molecule whose names
// were stored for fewer atoms gives fewer.
std::vector<std::string> stored_names(const NameAccess& access, int molecule, std::size_t n) {
  // Zero or a negative size means no names to read. The empty result makes put_atom_names and
  // put_residues_and_numbers use their defaults for every atom.
  const int bytes = access.bytes(molecule);
  if (bytes <= 0) return {};
  std::vector<char> packed(static_cast<std::size_t>(bytes));
  if (access.get(packed.data(), bytes, molecule) != 1) return {};
  std::vector<std::string> names;
  std::string_view rest(packed.data(), packed.size());
  // The packed bytes "N\0CA\0" give "N" and then "CA". When the last name has no terminator, find
  // returns npos, and both min calls then stop at the end of the block instead of running past it.
  // The limit n drops names beyond the last atom.
  while (!rest.empty() && names.size() < n) {
    const std::size_t end = std::min(rest.find('\0'), rest.size());
    names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

// A per-atom array read in one call, or an empty vector when the molecule lacks it or the getter
// fails. Callers test empty() once and may then index up to n - 1. n counts values, not atoms, and
// must cover what get writes: coordinates need three per atom.
template <class T>
std::vector<T> whole_field(int (*has)(int), int (*get)(T*, int), int molecule, std::size_t n) {
  if (has(molecule) != 1) return {};
  std::vector<T> values(n);
  return get(values.data(), molecule) == 1 ? values : std::vector<T>{};
}

// The fallback is chosen atom by atom: with 3 stored names for 5 atoms, atoms 3 and 4 take their
// element codes. "C" is used only when the molecule has no element codes at all; an atom whose
// code is zero gets an empty name instead.
void put_atom_names(int molecule, std::span<pdb_atom_record> out) {
  const std::vector<std::string> names = stored_names(kAtomNames, molecule, out.size());
  const std::vector<char> codes = whole_field(vq_has_molecule_element, vq_get_molecule_element, molecule, out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < names.size())
      set_field(out[i].atom_name, names[i]);
    else if (!codes.empty())
      set_field(out[i].atom_name, std::string_view(&codes[i], codes[i] == '\0' ? 0 : 1));
    else
      set_field(out[i].atom_name, "C");
  }
}

// Coordinates lie in one flat array, x, y, z for each atom in turn, so atom 2 takes entries 6, 7
// and 8.
void put_coordinates(int molecule, std::span<pdb_atom_record> out) {
  const std::vector<float> xyz =
      whole_field(vq_has_molecule_coordinates, vq_get_molecule_coordinates, molecule, 3 * out.size());
  // Unlike names and numbers, coordinates have no default: the records keep the x, y and z they
  // came with.
  if (xyz.empty()) return;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].x = xyz[3 * i];
    out[i].y = xyz[3 * i + 1];
    out[i].z = xyz[3 * i + 2];
  }
}

// Each of the four fields has its own default, so a molecule with residue names but no chain names
// still gives its residues. Name lists may be shorter than the atoms and are tested per atom;
// number arrays are either whole or empty.
void put_residues_and_numbers(int molecule, std::span<pdb_atom_record> out) {
  const std::vector<std::string> residues = stored_names(kResidueNames, molecule, out.size());
  const std::vector<std::string> chains = stored_names(kChainNames, molecule, out.size());
  const std::vector<int> serials =
      whole_field(vq_has_molecule_sequence_number, vq_get_molecule_sequence_number, molecule, out.size());
  const std::vector<int> residue_numbers =
      whole_field(vq_has_molecule_residue_number, vq_get_molecule_residue_number, molecule, out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    pdb_atom_record& record = out[i];
    set_field(record.chain, i < chains.size() ? std::string_view(chains[i]) : " ");
    set_field(record.residue_name, i < residues.size() ? std::string_view(residues[i]) : "   ");
    record.serial_number = serials.empty() ? 0 : serials[i];
    record.residue_number = residue_numbers.empty() ? 0 : residue_numbers[i];
  }
}

// One atom's name of a kind, cut to the field: the getter copies at most
// the field's size, which leaves no terminator for a name that fills it.
template <std::size_t N>
void put_entry_name(int (*get)(char*, int, int, int), int atom, int molecule, char (&field)[N]) {
  char name[N] = {};
  if (get(name, atom, static_cast<int>(N), molecule) == 1) set_field(field, field_text(name));
}

// Each field is fetched on its own and written only when its getter returns 1, so one missing
// property does not disturb the others.
void put_atom(int molecule, int atom, pdb_atom_record& record) {
  put_entry_name(vq_get_molecule_atom_name, atom, molecule, record.atom_name);
  put_entry_name(vq_get_molecule_residue_name, atom, molecule, record.residue_name);
  put_entry_name(vq_get_molecule_chain_name, atom, molecule, record.chain);
  float* axes[3] = {&record.x, &record.y, &record.z};
  // The single-value getter counts along the flat array: the y of atom 2 is entry 3 * 2 + 1 = 7.
  for (int axis = 0; axis < 3; ++axis) {
    float value = 0;
    if (vq_get_molecule_coordinate(&value, 3 * atom + axis, molecule) == 1) *axes[axis] = value;
  }
  // The variable serves both getters. Testing each result keeps a serial number from ending up as
  // the residue number when the second getter has nothing to give.
  int number = 0;
  if (vq_get_molecule_sequence_number_entry(&number, atom, molecule) == 1) record.serial_number = number;
  if (vq_get_molecule_residue_number_entry(&number, atom, molecule) == 1) record.residue_number = number;
}

// The packed form that stored_names takes apart again: "N" and "CA" become "N\0CA\0". A blank name
// still adds its terminator; without it, the names after it would move up one atom.
template <std::size_t N>
std::string packed_field(std::span<const pdb_atom_record> records, const char (pdb_atom_record::*field)[N]) {
  std::string packed;
  for (const pdb_atom_record& record : records) {
    packed += field_text(record.*field);
    packed += '\0';
  }
  return packed;
}

// The values are gathered into ints because the setter wants a contiguous int array, while the
// records hold them scattered. When all are zero the setter is not called, and
// molecule_to_pdb_array gives 0 for a molecule without such numbers.
template <class Number>
void set_numbers_if_any(std::span<const pdb_atom_record> records, Number pdb_atom_record::*field,
                        int (*set)(const int*, int), int molecule) {
  std::vector<int> numbers;
  numbers.reserve(records.size());
  for (const pdb_atom_record& record : records) numbers.push_back(record.*field);
  if (std::ranges::any_of(numbers, [](int number) { return number != 0; })) set(numbers.data(), molecule);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// The atom count is settled before records is looked at, so a null array is accepted for a
// molecule without atoms and refused only when there is something to write.
int molecule_to_pdb_array(int molecule, pdb_atom_record* records) {
  int n = 0;
  const int found = vq_get_molecule_atom_number(&n, molecule);
  if (found < 0) return -1;
  if (found != 1 || n < 1) return 1;
  if (records == nullptr) return 0;
  const std::span<pdb_atom_record> out(records, static_cast<std::size_t>(n));
  tk::put_atom_names(molecule, out);
  tk::put_coordinates(molecule, out);
  tk::put_residues_and_numbers(molecule, out);
  return 1;
}

// The handle is checked first, so a bad one gives -1 whatever the other arguments are. Null arrays
// are accepted when count is 0.
int molecule_atoms_to_pdb_array(int molecule, const int* atom_indices, int count, pdb_atom_record* records) {
  if (tk::checked_molecule(molecule) == nullptr) return -1;
  if (count < 0 || (count > 0 && (atom_indices == nullptr || records == nullptr))) return 0;
  for (int k = 0; k < count; ++k) tk::put_atom(molecule, atom_indices[k], records[k]);
  return 1;
}

// All checks come before the first setter, so a refused call leaves the molecule as it was. The
// coordinate count is formed in 64 bits: a count of 1000000000 gives 3000000000 values, more than
// an int holds.
int pdb_array_to_molecule(int molecule, const pdb_atom_record* records, int count) {
  if (tk::checked_molecule(molecule) == nullptr) return -1;
  if (count < 0 || (count > 0 && records == nullptr)) return 0;
  // The coordinates are the widest array the molecule will hold.
  if (count > 0 && !tk::table_count(3 * static_cast<std::int64_t>(count), sizeof(float))) return 0;
  // The atom number must be set first: the setters below receive only a pointer and the molecule,
  // with no length.
  vq_set_molecule_atom_number(count, molecule);
  if (count == 0) return 1;
  const std::span<const pdb_atom_record> in(records, static_cast<std::size_t>(count));

  std::vector<float> xyz;
  xyz.reserve(3 * in.size());
  for (const pdb_atom_record& record : in) xyz.insert(xyz.end(), {record.x, record.y, record.z});
  vq_set_molecule_coordinates(xyz.data(), molecule);
  // The string carries a terminator inside it for each name, so c_str() points at the whole block
  // of names and not at a single one. The temporary string lives until the setter returns.
  vq_set_molecule_atom_names(tk::packed_field(in, &pdb_atom_record::atom_name).c_str(), molecule);
  vq_set_molecule_residue_names(tk::packed_field(in, &pdb_atom_record::residue_name).c_str(), molecule);
  vq_set_molecule_chain_names(tk::packed_field(in, &pdb_atom_record::chain).c_str(), molecule);
  tk::set_numbers_if_any(in, &pdb_atom_record::serial_number, vq_set_molecule_sequence_number, molecule);
  tk::set_numbers_if_any(in, &pdb_atom_record::residue_number, vq_set_molecule_residue_number, molecule);
  return 1;
}
