// grid_forces: the force array of a solve, the reaction-field part first and
// the dielectric-boundary part added to it.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "toolkit/electrostatics/results/grid_forces.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/grids/gaussian_maps/gaussian_map_work.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace tk = vlt::toolkit;

namespace {

// Builds the energy gradient for each atom from a solved potential grid. After the checks it
// obtains the output array from the handle and publishes it through forces, then lets the
// reaction-field routine write into it. Only when there are boundary entries does it prepare a
// scratch grid and pass everything on in a BoundaryForceInputs, so that the second part is added
// to the same array.
constexpr const char* kRoutine = "grid_forces";

const char* call_fault(const plain_grid& potential, int count, const pdb_atom_record* atoms, const float* charges,
                       float** forces) {
  if (forces == nullptr) return "no force array pointer given";
  // The output holds three floats per atom, so the limit is a third of the usual one and 3 * count
  // stays within it.
  if (count < 0 || count > tk::kMaxGridNodes / 3) return "the atom count is out of range";
  if (count > 0 && (atoms == nullptr || charges == nullptr)) return "no atoms or charges given";
  if (potential.values == nullptr) return "the potential grid has no values";
  if (!(potential.spacing > 0.0F)) return "the grid spacing is not positive";
  return nullptr;
}

}  // namespace

void grid_forces(int handle, plain_grid potential, int count, pdb_atom_record* atoms, const float* charges,
                 grid_charge_list charge_list, dielectric_boundary_list boundary, float inner, float outer, float a,
                 level_face_maps maps, const float* widths, const float* prefactors, float cutoff, float b,
                 plain_grid density, float** forces, int kind) {
  (void)outer;  // the boundary terms are measured from the inner dielectric
  if (const char* fault = call_fault(potential, count, atoms, charges, forces)) {
    tk::refuse_grid_call(kRoutine, fault);
    return;
  }
  const std::optional<std::int64_t> nodes = tk::checked_node_count(potential, kRoutine);
  if (!nodes) return;
  // The old *forces is handed in for reuse, so the caller must set it to null or to an earlier
  // array before the call. It is replaced only after the allocation succeeds.
  auto* aforce = static_cast<float*>(calloc_Z_array(handle, 3 * count, sizeof(float), "aforce", *forces));
  if (aforce == nullptr) {
    tk::refuse_grid_call(kRoutine, "the handle has no memory table");
    return;
  }
  *forces = aforce;
  // The stand-in integer array is the object's "grid.ival", reused from one
  // solve to the next rather than made anew each time.
  if (potential.integers == nullptr) {
    // potential is a by-value copy, so the caller's grid does not receive this pointer. The zeros
    // differ from kLatticeCorrectionMarker, so no node counts as marked.
    potential.integers = static_cast<std::int32_t*>(calloc_Z_array(
        handle, static_cast<int>(*nodes), sizeof(std::int32_t), "grid.ival", get_named_array("grid.ival", handle)));
  }

  reaction_field_gradient_at_atoms(atoms, count, charges, potential.values, potential.integers, potential.centre,
                                   potential.nx, potential.ny, potential.nz, potential.spacing,
                                   potential.inverse_spacing, aforce, charge_list, inner, kind);
  if (boundary.count <= 0) return;

  // Only the first node-count floats of the scratch are used.
  tk::MapWorkArray<float> scratch(handle, static_cast<std::size_t>(*nodes), "grid_temp.val");
  // The boundary part stores face terms only around its listed nodes but gathers over the whole
  // grid, so leftover values elsewhere would enter the forces.
  std::fill(scratch.data(), scratch.data() + *nodes, 0.0F);
  tk::BoundaryForceInputs in;
  in.handle = handle;
  in.potential = potential;
  in.count = count;
  in.atoms = atoms;
  in.boundary = boundary;
  in.maps = maps;
  in.inner = inner;
  in.a_parameter = a;
  in.b_parameter = b;
  in.widths = widths;
  in.prefactors = prefactors;
  in.cutoff = cutoff;
  in.density = density;
  tk::add_dielectric_boundary_forces(in, scratch.data(), aforce);
}
