// libFuzzer target: the PDB readers on arbitrary bytes. Each input is read
// in every mode into a fresh molecule's own table, as the molecule loader
// does, turned into the molecule with its bonds and written out again, so
// the conversions and writers see every record the readers can make.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>


#include "tests/support/fuzz_files.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"
#include "toolkit/molecules/text_files/pdb_reader.h"
#include "toolkit/molecules/text_files/pdb_writer.h"

namespace {

const vlt_test::fuzzing::Scratch& scratch() {
  static const vlt_test::fuzzing::Scratch files("pdb_reader_fuzz", "input.pdb", "output.pdb");
  return files;
}

void read_as_molecule(int mode) {
  const int molecule = vq_make_molecule();
  pdb_atom_record* records = nullptr;
  int count = 0;
  float* radii = nullptr;
  float* charges = nullptr;
  int* pairs = nullptr;
  int pair_count = 0;
  if (read_pdb_file(molecule, scratch().input.c_str(), mode, &records, &count, &radii, &charges, 1, &pairs,
                    &pair_count) == 1) {
    pdb_array_to_molecule(molecule, records, count);
    const bool delphi = mode == 1 || mode == -2;
    if (delphi) {
      vq_set_molecule_radii(radii, molecule);
      vq_set_molecule_charges(charges, molecule);
    }
    make_bonds_from_conect(pairs, pair_count, molecule);
    write_molecule_pdb(scratch().output.c_str(), delphi ? "delphi_pdb" : "pdb", molecule);
  }
  vq_delete_molecule(molecule);
}

void read_as_list(int mode) {
  const int owner = vq_make_molecule();
  const std::string names = scratch().input + '\0';
  const int offsets[2] = {0, static_cast<int>(names.size())};
  pdb_atom_record* records = nullptr;
  int count = 0;
  int cumulative = 0;
  float* radii = nullptr;
  float* charges = nullptr;
  if (read_pdbs(owner, 1, names.data(), offsets, &records, &count, &cumulative, mode, &radii, &charges) == 1 &&
      count > 0) {
    const int list = vq_make_list();
    extract_molecules_from_pdb_array(list, records, charges, radii, "fuzz.pdb", 0, count);
    write_molecule_list_pdb(scratch().output.c_str(), mode == -2 ? "delphi_pdb" : "pdb", list);
  }
  char* titles = nullptr;
  int total = 0, title_count = 0, title_bytes = 0;
  records = nullptr;
  radii = nullptr;
  charges = nullptr;
  append_pdb_file(owner, scratch().input.c_str(), mode, &records, &total, 0, &titles, &title_count, &title_bytes,
                  &radii, &charges);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // read_pdbs announces itself on standard output at every call.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt::toolkit::reset_molecules_state();
  if (!vlt_test::fuzzing::store(scratch(), {data, size})) return 0;
  for (int mode : {0, -1, 1, -2, 2}) read_as_molecule(mode);
  for (int mode : {-1, -2}) read_as_list(mode);
  return 0;
}
