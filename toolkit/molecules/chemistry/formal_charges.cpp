// Formal charges of the charged side-chain atoms, by exact atom name: lysine
// NZ and arginine NE carry the positive charge, the aspartate and glutamate
// carboxylate oxygens half a negative charge each.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/molecules/chemistry/atom_work_arrays.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

struct NamedCharge {
  std::string_view name;
  float charge;
};

// Whole, case-sensitive names; the blank-padded forms are names of their own.
constexpr NamedCharge kFormalCharges[] = {
    {"NZ  ", 1.0f},  {"NE  ", 1.0f},  {"nz  ", 1.0f},  {"ne  ", 1.0f},  {"OD1 ", -0.5f}, {"OD2 ", -0.5f},
    {"OE1 ", -0.5f}, {"OE2 ", -0.5f}, {"od1 ", -0.5f}, {"od2 ", -0.5f}, {"oe1 ", -0.5f}, {"oe2 ", -0.5f},
    {"NZ ", 1.0f},   {"NE ", 1.0f},   {"nz ", 1.0f},   {"ne ", 1.0f},   {"OD1", -0.5f},  {"OD2", -0.5f},
    {"OE1", -0.5f},  {"OE2", -0.5f},  {"od1", -0.5f},  {"od2", -0.5f},  {"oe1", -0.5f},  {"oe2", -0.5f},
    {"NZ", 1.0f},    {"NE", 1.0f},    {"nz", 1.0f},    {"ne", 1.0f},
};

float formal_charge(std::string_view name) {
  const auto* match = std::find_if(std::begin(kFormalCharges), std::end(kFormalCharges),
                                   [name](const NamedCharge& entry) { return entry.name == name; });
  return match == std::end(kFormalCharges) ? 0.0f : match->charge;
}

std::string atom_name(int index, int handle) {
  const int bytes = vq_get_molecule_atom_name_length(index, handle);
  if (bytes <= 0) return {};
  std::string name(static_cast<std::size_t>(bytes), '\0');
  if (vq_get_molecule_atom_name(name.data(), index, bytes, handle) != 1) return {};
  name.resize(name.find('\0'));
  return name;
}

}  // namespace

}  // namespace vlt::toolkit

int assign_formal_charges(const char* mode, int handle) {
  int n = 0;
  if (vq_get_molecule_atom_number(&n, handle) != 1 || n <= 0) return 1;
  const bool full = mode != nullptr && std::string_view(mode) == "full";
  std::vector<float> charges(static_cast<std::size_t>(n), 0.0f);
  if (full)
    for (int i = 0; i < n; ++i)
      charges[static_cast<std::size_t>(i)] = vlt::toolkit::formal_charge(vlt::toolkit::atom_name(i, handle));
  vq_set_molecule_charges(charges.data(), handle);
  return 1;
}
