#pragma once
// The per-level records of the finite-difference solver: the sparse lists of
// charged nodes and of dielectric boundary nodes, and the face dielectric
// maps. The records are plain words that the run driver owns, one of each
// per multigrid level, and hands to the kernels by value; their arrays are
// named arrays of an owner's memory table. Lists hold even nodes (i + j + k
// even) first and odd ones after them, so a red-black half-sweep walks one
// contiguous part of each list.

#include <cstdint>

// A grid node that carries charge.
struct grid_charge_entry {
  std::int32_t index = 0;    // linear node index i + nx * (j + ny * k)
  float charge = 0.0F;       // electron charges
  float increment = 0.0F;    // what one relaxation sweep adds to the potential there (kT/e)
  float extra[4] = {0.0F, 0.0F, 0.0F, 0.0F};  // carried and sorted with the entry; never set by the builders
};
static_assert(sizeof(grid_charge_entry) == 28);

struct grid_charge_list {
  grid_charge_entry* entries = nullptr;  // "qarray.v"
  std::int32_t count = 0;                // -1 disables the list for a solve
  std::int32_t even_count = 0;           // [0, even_count) even nodes, the rest odd
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t nz = 0;
};

// Face order of a boundary entry's weights.
inline constexpr int kFaceXPlus = 0;
inline constexpr int kFaceYPlus = 1;
inline constexpr int kFaceZPlus = 2;
inline constexpr int kFaceXMinus = 3;
inline constexpr int kFaceYMinus = 4;
inline constexpr int kFaceZMinus = 5;

// An interior node whose six face dielectrics are not all equal.
struct boundary_entry {
  std::int32_t index = 0;
  float weights[6] = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};  // face / diagonal - 1/6, faces in the order above
  float diagonal = 0.0F;                                    // sum of the six face dielectrics
  float extra[3] = {0.0F, 0.0F, 0.0F};                      // carried with the entry; never set by the builders
};
static_assert(sizeof(boundary_entry) == 44);

struct dielectric_boundary_list {
  boundary_entry* entries = nullptr;  // "darray.v"
  std::int32_t count = 0;             // negated while a uniform run uses the plain stencil
  std::int32_t even_count = 0;
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::int32_t nz = 0;
  float outer_dielectric = 0.0F;  // set by the run driver; the relaxation compares the two
  float inner_dielectric = 0.0F;
  float extra[6] = {0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F};  // not read by the kernels
};

// Face dielectrics of one level: at node p the x map holds the face between
// p and p + 1, the y map p and p + nx, the z map p and p + nx * ny. The five
// arrays have one float per node of the level.
struct level_face_maps {
  float* x = nullptr;
  float* y = nullptr;
  float* z = nullptr;
  float* inverse_diagonal = nullptr;
  float* diagonal = nullptr;
};

namespace vlt::toolkit {

// 1/6 in single precision, as the uniform stencil and the normalised
// boundary weights use it.
inline constexpr float kOneSixth = 0.16666667F;
// 4 pi times the Coulomb factor 560.737: a unit charge's source per spacing.
inline constexpr float kGridChargeConstant = 7046.43F;
// q / (eps r) in Angstrom and electron charges to kT / e.
inline constexpr float kCoulombFactor = 560.737F;
// Debye-length constant: the screening length is 3.047 / sqrt(I) Angstrom.
inline constexpr float kDebyeConstant = 3.047F;

}  // namespace vlt::toolkit
