#pragma once
// Implicit-solvent parameters: the model, per-atom radii, volumes and
// surface coefficients, the model constants and pair tables, and the Born
// radii the energy evaluations fill.

#include <array>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

template <typename T>
using PerClassTable = std::array<std::array<T, kMaxClasses + 1>, kMaxClasses + 1>;

struct SolvationArrays {
  FixedText<5> model;  // ASP, SASA, ONION, STILL, HCT, ACE, or blank
  std::array<double, kMaxAtoms + 1> radius{};               // Angstrom
  std::array<double, kMaxAtoms + 1> volume{};
  std::array<double, kMaxAtoms + 1> surface_coefficient{};  // kcal/mol per square Angstrom
  double born_offset = 0;                                   // Angstrom
  std::array<double, 5> still_constants{};                  // P1 to P5
  std::array<double, kMaxAtoms + 1> polarization_self_term{};
  std::array<double, kMaxAtoms + 1> descreen_scale{};
  PerClassTable<double> ace_prefactor{};
  PerClassTable<double> ace_width{};
  PerClassTable<double> ace_radius{};
  std::array<double, kMaxAtoms + 1> born_radius{};
  std::array<double, kMaxAtoms + 1> born_chain_sum{};
};

}  // namespace vlt::engine
