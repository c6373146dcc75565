#pragma once
// The molecule's array fields, each with its array name, size text, pointer
// and set flag, for the accessors and for the operations that carry whole
// fields from one molecule to another.

#include <optional>
#include <span>

#include "toolkit/molecules/object/molecule_array_field.h"

namespace vlt::toolkit {

inline FieldExtent current_coordinate_set(const molecule_record& record) {
  const std::int64_t per_set = 3 * static_cast<std::int64_t>(record.atom_number);
  return {(static_cast<std::int64_t>(record.current_conformation) - 1) * per_set, per_set,
          static_cast<std::int64_t>(record.conformation_count) * per_set};
}

// Every coordinate set, from the first.
inline FieldExtent all_coordinate_sets(const molecule_record& record) {
  const std::int64_t values =
      3 * static_cast<std::int64_t>(record.atom_number) * static_cast<std::int64_t>(record.conformation_count);
  return {0, values, values};
}

inline FieldExtent bond_triples(const molecule_record& record) {
  const std::int64_t values = 3 * static_cast<std::int64_t>(record.bond_number);
  return {0, values, values};
}

inline constexpr int kTransformValues = 7;

inline FieldExtent transform_values(const molecule_record&) { return {0, kTransformValues, kTransformValues}; }

namespace molecule_fields {

using R = molecule_record;

inline constexpr ArrayField<float> kCoordinates{"coordinates", "atom_number*3", &R::coordinates, &R::coordinates_set,
                                                current_coordinate_set};
inline constexpr ArrayField<float> kAllCoordinates{"coordinates", "atom_number*3", &R::coordinates, &R::coordinates_set,
                                                   all_coordinate_sets};
inline constexpr ArrayField<std::int32_t> kBonds{"bonds", "bond_number*3", &R::bonds, &R::bonds_set, bond_triples};
inline constexpr ArrayField<std::int32_t> kResidueNumber{"residue_number", "atom_number", &R::residue_number,
                                                         &R::residue_number_set, per_atom_extent};
inline constexpr ArrayField<std::int32_t> kSequenceNumber{"sequence_number", "atom_number", &R::sequence_number,
                                                          &R::sequence_number_set, per_atom_extent};
inline constexpr ArrayField<std::int32_t> kAtomType{"atom_type", "atom_number", &R::atom_type, &R::atom_type_set,
                                                    per_atom_extent};
inline constexpr ArrayField<std::int32_t> kAtomMask{"atom_mask", "atom_number", &R::atom_mask, &R::atom_mask_set,
                                                    per_atom_extent};
inline constexpr ArrayField<char> kElement{"element", "atom_number", &R::element, &R::element_set, per_atom_extent};
inline constexpr ArrayField<float> kRadii{"radii", "atom_number", &R::radii, &R::radii_set, per_atom_extent};
inline constexpr ArrayField<float> kCharges{"charges", "atom_number", &R::charges, &R::charges_set, per_atom_extent};
// No operation asks for the transform's size text.
inline constexpr ArrayField<float> kTransform{"transform", "", &R::transform, &R::transform_set, transform_values};

}  // namespace molecule_fields

// Packed per-atom names: n NUL-terminated texts back to back, their byte
// total standing as the set flag.
struct PackedNames {
  const char* array_name;
  char* molecule_record::*data;
  std::int32_t molecule_record::*bytes;
};

namespace molecule_fields {

inline constexpr PackedNames kAtomNames{"atom_names", &R::atom_names, &R::atom_names_bytes};
inline constexpr PackedNames kResidueNames{"residue_names", &R::residue_names, &R::residue_names_bytes};
inline constexpr PackedNames kChainNames{"chain_names", &R::chain_names, &R::chain_names_bytes};

}  // namespace molecule_fields

// The stored packed texts (byte total long); nullopt when none are stored.
inline std::optional<std::span<const char>> stored_names(const PackedNames& field, const molecule_record& record,
                                                         int handle) {
  const char* data = record.*field.data;
  const std::int32_t bytes = record.*field.bytes;
  if (bytes <= 0 || data == nullptr || stored_elements(handle, data, 1) < bytes) return std::nullopt;
  return std::span<const char>(data, static_cast<std::size_t>(bytes));
}

}  // namespace vlt::toolkit
