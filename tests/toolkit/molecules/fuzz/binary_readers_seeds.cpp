// Writes one seed per reader of binary_readers_fuzz into the directory
// named on the command line: the reader's selector byte, then a valid file
// of its kind made by the library's own writers.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fuzz_files.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/molecules/binary_files/binary_pdb.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/binary_files/molecule_object_file.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/binary_files/packed_molecule.h"

namespace {

using vlt_test::fuzzing::read_file;
using vlt_test::fuzzing::write_seed;

// Selector bytes as binary_readers_fuzz reads them.
constexpr char kBinaryPdb = 0, kDelphiBinaryPdb = 1, kPackedFile = 2, kMoleculeObject = 3, kConnectionTable = 4;

// Makes a three-atom, two-bond molecule that fills the fields the writers can store. The caller
// owns the handle.
int molecule(const char* name, const char* file_name, float shift) {
  const int h = vq_make_molecule();
  vq_set_molecule_name(name, h);
  vq_set_molecule_file_name(file_name, h);
  // The counts go in before the arrays they describe: the setters below take bare pointers with no
  // length.
  vq_set_molecule_atom_number(3, h);
  // shift moves the whole molecule along x: a shift of 5 puts the atoms at x = 5, 6.52 and 7.1.
  const float xyz[9] = {shift, 0, 0, shift + 1.52f, 0.1f, -0.2f, shift + 2.1f, 1.3f, 0.4f};
  const float radii[3] = {1.7f, 1.7f, 1.52f};
  const float charges[3] = {-0.1f, 0.2f, -0.1f};
  // Three ints per bond, the first two being atom indices counted from zero: atoms 0 and 1, then
  // atoms 1 and 2.
  const int bonds[6] = {0, 1, 1, 1, 2, 2};
  vq_set_molecule_coordinates(xyz, h);
  // The explicit length keeps the inner NULs. Built from the bare literal, the string would end
  // after CA, and the setter would read past it for the other two names.
  vq_set_molecule_atom_names(std::string("CA\0CB\0OG\0", 9).c_str(), h);
  vq_set_molecule_residue_names(std::string("SER\0SER\0SER\0", 12).c_str(), h);
  vq_set_molecule_chain_names(std::string("A\0A\0A\0", 6).c_str(), h);
  vq_set_molecule_radii(radii, h);
  vq_set_molecule_charges(charges, h);
  vq_set_molecule_bond_number(2, h);
  vq_set_molecule_bonds(bonds, h);
  return h;
}

}  // namespace

// Returns 0 when all seeds were written, 1 when a step failed and 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  vlt::toolkit::reset_molecules_state();
  const int first = molecule("serine", "first.pdb", 0), second = molecule("serine2", "second.pdb", 5);
  const int list = vq_make_list();
  vq_add_to_list(first, list);
  vq_add_to_list(second, list);

  // Each writer reuses this one file, so its bytes must be read back into a seed before the next
  // writer runs.
  const std::filesystem::path scratch = directory / "scratch.bin";
  // Every step is chained through ok, so the first failure skips all the writes after it.
  bool ok = write_binary_pdb_list(scratch.c_str(), "binary_pdb", list) == 1 &&
            write_seed(directory / "binary_pdb", kBinaryPdb, read_file(scratch));
  ok = ok && write_binary_pdb_list(scratch.c_str(), "delphi_binary_pdb", list) == 1 &&
       write_seed(directory / "delphi_binary_pdb", kDelphiBinaryPdb, read_file(scratch));
  ok = ok && write_molecule_object_file(scratch.c_str(), first) == 1 &&
       write_seed(directory / "molecule_object", kMoleculeObject, read_file(scratch));
  const int both[2] = {first, second};
  // Packed bytes come back in memory and need no scratch file. The optional is tested before it is
  // dereferenced below.
  const std::optional<std::vector<unsigned char>> packed = vlt::toolkit::packed_file_bytes(both);
  ok = ok && packed && write_seed(directory / "packed_file", kPackedFile, std::string(packed->begin(), packed->end()));
  // This seed is typed out as text: a heading with the atom count 2 and a name, then one line per
  // atom.
  ok = ok && write_seed(directory / "connection_table", kConnectionTable,
                        "2 methyl\n"
                        "1 2 2 0 0 0 0 0 0 0 0 0 0 1.5 -2.25 0.0 -0.4\n"
                        "41 1 2 0 0 0 0 0 0 0 0 0 0 2.5 -2.25 0.0 0.4\n");
  // Runs after a failure as well, so the scratch file does not stay among the seeds. Removing a
  // file that does not exist is no error.
  std::filesystem::remove(scratch);
  return ok ? 0 : 1;
}
