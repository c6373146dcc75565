// libFuzzer target: the Qscore molecule file reader on arbitrary bytes. A
// molecule it accepts is printed, written out again and scored as both
// partners of a pair, so every operation that indexes its arrays sees it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "tests/support/fuzz_files.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"

namespace {

const vlt_test::fuzzing::Scratch& scratch() {
  static const vlt_test::fuzzing::Scratch files("qscore_file_fuzz", "input", "output");
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The Qscore operations print straight to standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt::toolkit::reset_electrostatics_state();
  if (!vlt_test::fuzzing::store(scratch(), std::span<const std::uint8_t>(data, size))) return 0;
  int molecule = -1;
  if (read_qscore_molecule(scratch().input.c_str(), &molecule) != 1) return 0;
  print_qscore_molecule(molecule);
  write_qscore_molecule(scratch().output.c_str(), molecule);
  const int pair = new_qscore_pair();
  qscore_pair_set_protein(molecule, pair);
  qscore_pair_set_ligand(molecule, pair);
  qscore_pair_score(pair);
  const float centre[3] = {0.0F, 0.0F, 0.0F};
  const float extent[3] = {4.0F, 4.0F, 4.0F};
  qscore_pair_buried_point_lists(centre, extent, pair);
  free_qscore_pair(pair);
  free_qscore_molecule(molecule);
  return 0;
}
