// Record arrays cut into lists of molecules, and lists of molecules joined
// into one record array.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/text/character_text.h"
#include "toolkit/foundation/lists/list_object.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/atoms/list_walk.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_field_arrays.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/molecules/atoms/pdb_conversions.h"

namespace vlt::toolkit {

namespace {

struct Run {
  int first;
  int count;
};

// The maximal runs of records without a TER record; empty runs make none.
std::vector<Run> runs_between_ters(std::span<const pdb_atom_record> records) {
  std::vector<Run> runs;
  int first = 0;
  for (int i = 0; i <= static_cast<int>(records.size()); ++i) {
    if (i < static_cast<int>(records.size()) && !is_ter_record(records[static_cast<std::size_t>(i)])) continue;
    if (i > first) runs.push_back({first, i - first});
    first = i + 1;
  }
  return runs;
}

std::vector<std::string> walk_names(const char* names, int extra_name_count) {
  std::vector<std::string> walked;
  const char* at = names;
  for (int i = 0; i <= extra_name_count; ++i) {
    const std::string_view name = at == nullptr ? std::string_view() : std::string_view(at);
    walked.emplace_back(name);
    if (at != nullptr) at += name.size() + 1;
  }
  return walked;
}

// The number goes before the extension: a "." in a directory above the
// file is no extension.
std::string numbered_name(const std::string& name, int number) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::vector<char> buffer(name.size() + 16, '\0');
  name.copy(buffer.data(), name.size());
  insert_name_number(static_cast<int>(has_extension ? dot : name.size()), "_", number, buffer.data());
  return buffer.data();
}

std::string file_name_of_run(const std::vector<std::string>& names, int k) {
  const int extra = static_cast<int>(names.size()) - 1;
  if (k <= extra) return names[static_cast<std::size_t>(k)];
  return numbered_name(names.back(), k - extra + 1);
}

// The molecule of one run; 0 (the molecule deleted again) when its radii,
// charges or a file name that must stand are refused.
int molecule_of_run(std::span<const pdb_atom_record> records, const float* charges, const float* radii, Run run,
                    const std::string& file_name, bool name_must_stand) {
  const int molecule = vq_make_molecule();
  pdb_array_to_molecule(molecule, records.data() + run.first, run.count);
  const bool kept = (radii == nullptr || vq_set_molecule_radii(radii + run.first, molecule) == 1) &&
                    (charges == nullptr || vq_set_molecule_charges(charges + run.first, molecule) == 1) &&
                    (vq_set_molecule_file_name(file_name.c_str(), molecule) == 1 || !name_must_stand);
  if (kept) return molecule;
  vq_delete_molecule(molecule);
  return 0;
}

// The list's molecules in order; items of other types are skipped.
std::vector<int> molecule_items(int list) {
  std::vector<int> molecules;
  for (int item : walk_list_items(list))
    if (object_type_tag(item) == kMoleculeTag) molecules.push_back(item);
  return molecules;
}

int atom_count(int molecule) {
  int n = 0;
  return vq_get_molecule_atom_number(&n, molecule) == 1 && n > 0 ? n : 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int extract_molecules_from_pdb_array(int list, const pdb_atom_record* records, const float* charges,
                                     const float* radii, const char* names, int extra_name_count, int count) {
  if (count < 1 || records == nullptr) {
    push_warning("no atoms sent to extract_molecules_from_pdb_array\n");
    return 0;
  }
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  const std::span<const pdb_atom_record> all(records, static_cast<std::size_t>(count));
  const std::vector<tk::Run> runs = tk::runs_between_ters(all);
  // Only the names the runs use are walked: the last one used stands at
  // extra_name_count when there are more runs than names.
  const int walked = std::min(std::max(extra_name_count, 0), static_cast<int>(runs.size()) - 1);
  const std::vector<std::string> file_names = tk::walk_names(names, std::max(walked, 0));
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const bool must_stand = k == 0 || k + 1 == runs.size();
    const int molecule = tk::molecule_of_run(all, charges, radii, runs[k],
                                             tk::file_name_of_run(file_names, static_cast<int>(k)), must_stand);
    if (molecule == 0) return 0;
    vq_add_to_list(molecule, list);
  }
  return 1;
}

int list_to_pdb_array(int** atom_counts, pdb_atom_record** records, int list, int owner) {
  if (atom_counts == nullptr || records == nullptr) return 0;
  if (!tk::is_list(list)) return tk::is_live_object(list) ? 0 : -1;
  const std::vector<int> molecules = tk::molecule_items(list);
  std::vector<int> cumulative;
  std::int64_t total = 0;
  for (int molecule : molecules) {
    total += tk::atom_count(molecule);
    if (total > INT32_MAX) break;
    cumulative.push_back(static_cast<int>(total));
  }
  if (molecules.empty() || total < 1) return 0;
  const auto record_count = tk::table_count(total, sizeof(pdb_atom_record));
  if (!record_count) return 0;

  auto* counts = static_cast<int*>(
      malloc_Z_array(owner, static_cast<int>(cumulative.size()), sizeof(int), "alist", nullptr));
  if (counts == nullptr) return 0;
  // Zero-filled: the record kind and the spare byte are nobody's to set here.
  auto* atoms = static_cast<pdb_atom_record*>(
      calloc_Z_array(owner, *record_count, sizeof(pdb_atom_record), "atoms", *records));
  if (atoms == nullptr) {
    free_Z_array(owner, counts);
    return 0;
  }
  std::copy(cumulative.begin(), cumulative.end(), counts);
  int start = 0;
  for (std::size_t k = 0; k < molecules.size(); ++k) {
    molecule_to_pdb_array(molecules[k], atoms + start);
    start = cumulative[k];
  }
  *atom_counts = counts;
  *records = atoms;
  return 1;
}
