#pragma once
// Forces from the solved potential grid of the finest level: the reaction-
// field part, each atom's charge times the gradient of the potential at the
// atom, and, where the level has dielectric boundary nodes, the dielectric-
// boundary part, which turns the squared potential jumps across dielectric
// faces into a density that the atoms' Gaussians carry back to the atoms.
//
// Every triple is the derivative of the energy with respect to the atom's
// x, y and z (the sign of a gradient, not of a force), in kT per Angstrom,
// three floats per atom in atom order.

#include <cstdint>

#include "toolkit/electrostatics/solver/solver_level_records.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

// Interpolation kinds of the reaction-field gradient.
inline constexpr int kGradientLinear = 0;
inline constexpr int kGradientQuadratic = 1;

// A grid integer of this value marks a node whose lattice Coulomb term the
// linear kind leaves in place.
inline constexpr std::int32_t kLatticeCorrectionMarker = -1000000;

// *forces becomes the handle's zero-filled "aforce" (3 count floats, the
// array *forces held reused), which the caller owns from then on; the
// reaction-field part is written into it and the boundary part added. B < 0
// prints that the boundary part is not available and adds nothing; B > 0
// weights the faces by B averaging of the density grid; B = 0 evaluates the
// face terms at the face mid-points (the atoms are moved by -h/2 per axis
// and restored exactly). outer is not read. Bad input (no memory table, a
// grid or list that does not fit) is refused with a queued error; the
// boundary part then adds nothing. The atoms end exactly as they started.
void grid_forces(int handle, plain_grid potential, int count, pdb_atom_record* atoms, const float* charges,
                 grid_charge_list charge_list, dielectric_boundary_list boundary, float inner, float outer, float a,
                 level_face_maps maps, const float* widths, const float* prefactors, float cutoff, float b,
                 plain_grid density, float** forces, int kind);

// Writes q grad(phi) for every charged atom it can place: quadratic kind
// strictly inside the box shrunk by h/2, linear kind strictly inside the
// box, both only where every node read lies in the grid; others keep what
// forces held (zero on entry). The linear kind first removes from the eight
// corner values the lattice Coulomb potential of the charge list over
// (h inner), except at nodes whose integer is the marker (integers may be
// null: no marks). values is only read; any other kind writes nothing.
void reaction_field_gradient_at_atoms(const pdb_atom_record* atoms, int count, const float* charges, float* values,
                                      const std::int32_t* integers, const float centre[3], int nx, int ny, int nz,
                                      float h, float inverse_h, float* forces, grid_charge_list list, float inner,
                                      int kind);

// The potential at node (i, j, k) of every entry of the list in a uniform
// medium of dielectric 1, in units of 560.737 per grid step: the octant
// table at the node offset, 560.737 / |d| from |d|^2 = 1024 on. An empty or
// disabled list, or one without dimensions, gives 0.
double lattice_coulomb_potential_at_node(int i, int j, int k, grid_charge_list list);

namespace vlt::toolkit {

// What the boundary part of grid_forces reads beside the potential grid.
struct BoundaryForceInputs {
  int handle = 0;
  plain_grid potential;
  int count = 0;
  pdb_atom_record* atoms = nullptr;
  dielectric_boundary_list boundary;
  level_face_maps maps;
  float inner = 0.0F;
  float a_parameter = 0.0F;
  float b_parameter = 0.0F;
  const float* widths = nullptr;
  const float* prefactors = nullptr;
  float cutoff = 0.0F;
  plain_grid density;
};

// Adds the dielectric-boundary part to forces (3 count floats); scratch
// holds one zeroed float per node of the potential grid and ends holding
// face terms of the last pass. Entries whose six neighbours do not all lie
// in the grid are skipped.
void add_dielectric_boundary_forces(const BoundaryForceInputs& in, float* scratch, float* forces);

}  // namespace vlt::toolkit
