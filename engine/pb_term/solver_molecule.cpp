/*
 * Converts the engine's atoms, numbered from 1 in double precision, into the packed
 * single-precision arrays the toolkit reads, with a radius looked up by element. One pass over the
 * atoms fills all the arrays in step, so entry i - 1 of each belongs to atom i.
 */
#include "engine/pb_term/solver_molecule.h"

#include <array>
#include <cstddef>

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"

namespace vlt::engine {
namespace {

constexpr std::size_t kNameBytes = 4;

// By atomic number 0 to 20; heavier elements take 2.0.
constexpr std::array<float, 21> kRadii = {0.0F, 1.0F, 1.0F, 1.2F, 1.2F, 1.2F, 1.7F, 1.65F, 1.6F, 1.2F, 2.0F,
                                          1.2F, 1.2F, 1.6F, 1.7F, 1.9F, 1.9F, 1.9F, 2.0F, 1.4F, 1.4F};

}  // namespace

float solverRadius(int atomic_number) {
  if (atomic_number < 0) return 0.0F;
  return atomic_number < static_cast<int>(kRadii.size()) ? kRadii[at(atomic_number)] : 2.0F;
}

SolverMolecule solverMolecule(const Engine& e) {
  const AtomCoordinates& c = e.atom_coordinates;
  const ChargeList& sites = e.charge_list;
  SolverMolecule m;
  m.count = c.count;
  const auto n = at(c.count);
  m.xyz.reserve(3 * n);
  m.charges.reserve(n);
  m.radii.reserve(n);
  m.names.reserve(kNameBytes * n);
  int site = 1;
  for (int i = 1; i <= c.count; ++i) {
    m.xyz.insert(m.xyz.end(), {static_cast<float>(c.x[at(i)]), static_cast<float>(c.y[at(i)]),
                               static_cast<float>(c.z[at(i)])});
    m.radii.push_back(solverRadius(e.atom_identities.atomic_number[at(i)]));
    double charge = 0.0;
    // A single cursor walks the charge sites beside the atoms and moves on only at a match. With
    // sites on atoms 2 and 5, atoms 1, 3 and 4 get 0; a site out of order would stall it.
    if (site <= sites.count && sites.atom[at(site)] == i) charge = sites.charge[at(site++)];
    m.charges.push_back(static_cast<float>(charge));
    const auto& name = e.atom_identities.name[at(i)];
    m.names.insert(m.names.end(), name.chars.begin(), name.chars.end());
    m.names.push_back('\0');
  }
  return m;
}

}  // namespace vlt::engine
