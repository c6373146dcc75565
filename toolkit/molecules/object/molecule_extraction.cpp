// A new molecule of the selected atoms only. Name, file name, spare integer
// and bonds stay behind, and the new molecule has no mask.

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using namespace molecule_fields;

// A work block of vq_memory, given back when it goes out of scope.
class WorkBlock {
 public:
  explicit WorkBlock(std::size_t bytes) : data_(vq_memory_alloc(bytes)) {}
  ~WorkBlock() { vq_memory_free(data_); }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }

 private:
  void* data_;
};

// What the extraction reads of the source. The source's arrays stay where
// they are while the new molecule's table grows; only the records move.
struct Source {
  int n = 0;
  int conformation_count = 1;
  std::vector<int> selected;         // atoms in atom order
  std::vector<char> selected_flags;  // per atom
  std::optional<std::span<float>> coordinates, transform, radii, charges;
  std::optional<std::span<std::int32_t>> atom_type, sequence_number, residue_number;
  std::optional<std::span<char>> element;
  std::optional<std::span<const char>> atom_names, residue_names, chain_names;
};

Source read_source(const molecule_record& record, const std::int32_t* mask, int handle) {
  Source source;
  source.n = record.atom_number;
  source.conformation_count = record.conformation_count;
  source.selected_flags.assign(static_cast<std::size_t>(source.n), 0);
  for (int atom = 0; atom < source.n; ++atom) {
    if (mask[atom] == 0) continue;
    source.selected.push_back(atom);
    source.selected_flags[static_cast<std::size_t>(atom)] = 1;
  }
  source.coordinates = field_values(kAllCoordinates, record, handle);
  source.transform = field_values(kTransform, record, handle);
  source.radii = field_values(kRadii, record, handle);
  source.charges = field_values(kCharges, record, handle);
  source.atom_type = field_values(kAtomType, record, handle);
  source.sequence_number = field_values(kSequenceNumber, record, handle);
  source.residue_number = field_values(kResidueNumber, record, handle);
  source.element = field_values(kElement, record, handle);
  source.atom_names = stored_names(kAtomNames, record, handle);
  source.residue_names = stored_names(kResidueNames, record, handle);
  source.chain_names = stored_names(kChainNames, record, handle);
  return source;
}

// The selected atoms' values (per_atom each), in atom order.
template <class T>
void gather(const T* values, int per_atom, std::span<const int> selected, T* out) {
  const auto width = static_cast<std::size_t>(per_atom);
  for (const int atom : selected) out = std::copy_n(values + static_cast<std::size_t>(atom) * width, width, out);
}

// Stores the selected atoms' values of one per-atom field on the copy.
template <class T, class Store>
void carry(const std::optional<std::span<T>>& values, std::span<const int> selected, T* block, Store store, int copy) {
  if (!values || selected.empty()) return;
  gather(values->data(), 1, selected, block);
  store(block, copy);
}

// The selected atoms' names, each with its NUL. An atom beyond the stored
// names gets an empty name, so that exactly k names are stored.
void gather_names(std::span<const char> names, std::span<const char> selected_flags, char* out) {
  std::size_t offset = 0;
  for (const char selected : selected_flags) {
    const void* nul = offset < names.size() ? std::memchr(names.data() + offset, '\0', names.size() - offset) : nullptr;
    const std::size_t length =
        nul == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(nul) - names.data()) - offset;
    if (selected != 0) {
      out = std::copy_n(names.data() + offset, length, out);
      *out++ = '\0';
    }
    offset = nul == nullptr ? names.size() : offset + length + 1;
  }
}

template <class Store>
void carry_names(const std::optional<std::span<const char>>& names, const Source& source, char* block, Store store,
                 int copy) {
  if (!names) return;
  gather_names(*names, source.selected_flags, block);
  store(block, copy);
}

void carry_coordinates(const Source& source, float* block, int copy) {
  if (!source.coordinates) return;
  vq_set_molecule_conformation_count(source.conformation_count, copy);
  const std::size_t per_set = 3 * static_cast<std::size_t>(source.n);
  for (int set = 0; set < source.conformation_count; ++set) {
    gather(source.coordinates->data() + static_cast<std::size_t>(set) * per_set, 3, source.selected, block);
    vq_select_molecule_conformation(set, copy);
    vq_set_molecule_coordinates(block, copy);
  }
  vq_select_molecule_conformation(0, copy);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_extract_masked_molecule(int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto mask = tk::field_values(tk::molecule_fields::kAtomMask, *record, handle);
  if (!mask || vq_count_molecule_masked_atoms(handle) == record->atom_number) return vq_copy_molecule(handle);

  const tk::Source source = tk::read_source(*record, mask->data(), handle);
  const auto k = static_cast<int>(source.selected.size());
  const int copy = vq_make_molecule();
  if (copy == 0) return 0;
  tk::molecule_record& made = *tk::molecule_record_of(copy);
  made.atom_mask_set = 0;
  made.atom_number = k;
  made.atom_number_set = 1;

  // The character block holds k selected names; each is at most as long as
  // in the source, plus one NUL for an atom beyond the stored names.
  const auto uk = static_cast<std::size_t>(k);
  const std::size_t characters = std::max({source.atom_names.value_or(std::span<const char>()).size(),
                                           source.residue_names.value_or(std::span<const char>()).size(),
                                           source.chain_names.value_or(std::span<const char>()).size(), uk}) +
                                 uk;
  const tk::WorkBlock float_block(12 * uk), integer_block(4 * uk), character_block(characters);
  auto* floats = float_block.as<float>();
  auto* integers = integer_block.as<std::int32_t>();
  auto* chars = character_block.as<char>();

  tk::carry_coordinates(source, floats, copy);
  if (source.transform) vq_set_molecule_transform(source.transform->data(), copy);
  tk::carry(source.radii, source.selected, floats, vq_set_molecule_radii, copy);
  tk::carry(source.charges, source.selected, floats, vq_set_molecule_charges, copy);
  tk::carry(source.atom_type, source.selected, integers, vq_set_molecule_atom_type, copy);
  tk::carry(source.sequence_number, source.selected, integers, vq_set_molecule_sequence_number, copy);
  tk::carry(source.residue_number, source.selected, integers, vq_set_molecule_residue_number, copy);
  tk::carry(source.element, source.selected, chars, vq_set_molecule_element, copy);
  tk::carry_names(source.atom_names, source, chars, vq_set_molecule_atom_names, copy);
  tk::carry_names(source.residue_names, source, chars, vq_set_molecule_residue_names, copy);
  tk::carry_names(source.chain_names, source, chars, vq_set_molecule_chain_names, copy);
  return copy;
}
