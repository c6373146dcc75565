// libFuzzer target: the docking radius file reader on arbitrary bytes, then
// atom names matched against whatever table it made.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/molecules/energies/docking_radii.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/object/molecules_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt::toolkit::reset_molecules_state();
  // fmemopen refuses an empty buffer; an empty file is one byte short of a blank line.
  std::vector<char> bytes(data, data + size);
  if (bytes.empty()) bytes.push_back('\n');
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (file == nullptr) return 0;
  const int owner = vq_make_molecule();
  atomic_radius_entry* table = nullptr;
  int count = 0;
  if (read_docking_radii(owner, file, &table, &count) == 1) {
    double radius = 0.0;
    for (const char* name : {"CA", " HG1 ", "OXT", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
      match_docking_radius(owner, name, table, count, &radius);
    free_Z_array(owner, table);
  }
  std::fclose(file);
  vq_delete_molecule(owner);
  return 0;
}
