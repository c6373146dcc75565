/*
 * Energy and gradient are gathered in the engine's own slots and per-term arrays rather than
 * passed between the terms, so clearing comes first and summing last. Valence arrays that a
 * running term overwrites are skipped in the clearing; the rest start from zero. The mutation and
 * born switches choose the non-bonded branch, and the other optional terms follow their own
 * switches. The returned energy is the plain sum of the slots, while a multicanonical run scales
 * the gradient by a slope taken at that energy.
 */
#include "engine/dynamics/energy_gradient.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "engine/dynamics/atom_ranges.h"
#include "engine/dynamics/implicit_solvation.h"
#include "engine/dynamics/multicanonical.h"
#include "engine/dynamics/mutating_nonbonded.h"
#include "engine/dynamics/mutation_solvation.h"
#include "engine/dynamics/nonbonded_energy.h"
#include "engine/dynamics/periodic_images.h"
#include "engine/dynamics/restraint_energies.h"
#include "engine/dynamics/valence_energies.h"
#include "engine/pb_term/pb_area_term.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/engine_start.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

constexpr std::string_view kLennardJones = "LENNARD-JONES";
constexpr std::string_view kNotLennardJones = " Not configured for non-LJ vdw terms";

// A valence term that runs writes its whole gradient array itself.
std::array<bool, kGradientArrays + 1> writtenByValenceTerms(const Engine& e) {
  const PotentialSwitches& on = e.potential_switches;
  // One entry longer than the number of arrays because they are numbered from 1; entry 0 is not
  // read.
  std::array<bool, kGradientArrays + 1> written{};
  written[term_array::bond] = on.bond != 0;
  written[term_array::angle] = on.angle != 0;
  written[term_array::urey] = on.urey != 0;
  written[term_array::improper] = on.improper != 0;
  written[term_array::imptors] = on.imptors != 0;
  written[term_array::torsion] = on.torsion != 0;
  return written;
}

// The term arrays are cleared and summed over ranges of atoms: each
// atom's sum keeps its order.
void clearAccumulators(Engine& e) {
  e.energy_components.slot.fill(0.0);
  const std::array<bool, kGradientArrays + 1> written = writtenByValenceTerms(e);
  forAtomRanges(e, [&e, &written](int first, int last) {
    for (int a = 1; a <= kGradientArrays; ++a) {
      // The flag suits a term that assigns all atoms, not one that adds: skipping the clear would
      // then carry the previous evaluation's gradient into this one. The array of a switched-off
      // term is still cleared, since sumGradients adds it regardless.
      if (written[static_cast<std::size_t>(a)]) continue;
      auto& array = e.gradient_components.array[static_cast<std::size_t>(a)];
      // last is inclusive, hence the + 1: the range 1 to 10 clears ten atoms.
      std::fill(array.begin() + first, array.begin() + last + 1, Vector3{});
    }
  });
  e.virial_tensor.component.fill(0.0);
  e.intermolecular_energy.value = 0.0;
  e.free_energy_state.accumulators.fill(0.0);
  e.free_energy_state.more_accumulators.fill(0.0);
}

void runValenceTerms(Engine& e) {
  const PotentialSwitches& on = e.potential_switches;
  if (on.bond != 0) ebond1(e);
  if (on.angle != 0) eangle1(e);
  if (on.urey != 0) eurey1(e);
  if (on.improper != 0) eimprop1(e);
  if (on.imptors != 0) eimptor1(e);
  if (on.torsion != 0) etors1(e);
}

void checkVdwType(Engine& e) {
  if (e.vdw_settings.vdw_type.view() != kLennardJones) fatalWith(e, kNotLennardJones);
}

// Exactly one non-bonded term runs in every evaluation; a mutation run
// adds its own solvation after it.
void runNonbondedTerm(Engine& e) {
  const bool born = e.potential_switches.born != 0;
  if (e.free_energy_state.mutation != 0) {
    enbn1mut(e);
    if (born) esolv_old(e);
  } else if (born) {
    esolv1(e);
  } else {
    enbn1(e);
  }
}

double sumOfSlots(const Engine& e) {
  double total = 0.0;
  // Slots count from 1, so slot 0 is not part of the total.
  for (int s = 1; s <= kEnergySlots; ++s) total += e.energy_components.slot[static_cast<std::size_t>(s)];
  return total;
}

void writeFirstEvaluation(Engine& e, double total) {
  const double extra = e.energy_components.slot[static_cast<std::size_t>(slot::extra)];
  e.files.write(e.io_units.output, Record().a("Solv: ").f(extra, 13, 4).a(" Total: ").f(total, 13, 4).str());
}

void sumGradients(Engine& e, double factor, std::span<Vector3> derivs) {
  forAtomRanges(e, [&e, factor, derivs](int first, int last) {
    for (int atom = first; atom <= last; ++atom) {
      const auto i = static_cast<std::size_t>(atom);
      Vector3 sum{};
      for (int a = 1; a <= kGradientArrays; ++a) {
        const Vector3& g = e.gradient_components.array[static_cast<std::size_t>(a)][i];
        for (std::size_t k = 0; k < 3; ++k) sum[k] += g[k];
      }
      // Assigned rather than added, so the caller need not clear derivs. With factor 0.8 a summed
      // component of 5.0 is stored as 4.0.
      derivs[i] = {factor * sum[0], factor * sum[1], factor * sum[2]};
    }
  });
}

}  // namespace

void gradient(Engine& e, double& energy, std::span<Vector3> derivs) {
  clearAccumulators(e);
  if (e.periodic_box.use_box != 0) bounds(e);
  runValenceTerms(e);
  // A vdw type other than Lennard-Jones stops the run here, before a non-bonded routine is
  // entered.
  checkVdwType(e);
  runNonbondedTerm(e);
  if (e.potential_switches.extra != 0) extra1(e);
  if (e.free_energy_state.use_spring != 0) mspring1(e);
  if (e.potential_switches.restraint != 0) egeom1(e);
  energy = sumOfSlots(e);
  // Each evaluation made before step 1 writes this line, so there can be more than one.
  if (e.md_run_state.current_step < 1) writeFirstEvaluation(e, energy);
  // Multicanonical runs move on the transformed energy; the energy itself
  // is returned untransformed.
  const double factor = e.mcanon_settings.on != 0 ? mcanon_slope(e, energy) : 1.0;
  sumGradients(e, factor, derivs);
}

}  // namespace vlt::engine
