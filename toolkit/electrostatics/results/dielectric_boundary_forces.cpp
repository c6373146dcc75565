// The dielectric-boundary part of the grid forces. The energy's derivative
// with respect to a face dielectric is -h/(2 * 7046.43) times the squared
// potential jump across the face; the Gaussian model's dielectric follows
// the density, so those face terms, laid on the grid as a density of force
// and taken through each atom's Gaussian derivatives (grid_gaussian_map kind
// 12 adds minus the centre derivative of sum(value * Gaussian)), give the
// atoms' energy derivatives.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/electrostatics/results/grid_forces.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/gaussian_maps/gaussian_maps.h"
#include "toolkit/grids/plain/grid_checks.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kRoutine = "grid_forces";
// B averaging weights the faces only from this B on.
constexpr float kAveragingThreshold = 0.002F;

struct FaceGeometry {
  std::array<std::int64_t, 3> stride{};
  std::array<const float*, 3> map{};
};

float squared(float v) { return v * v; }

bool dimensions_match(const plain_grid& grid, std::int32_t nx, std::int32_t ny, std::int32_t nz) {
  return grid.nx == nx && grid.ny == ny && grid.nz == nz;
}

// Interior nodes only: then all six neighbours and the three lower faces
// are nodes of the grid.
bool interior_node(const plain_grid& grid, std::int64_t n) {
  const std::int64_t plane = static_cast<std::int64_t>(grid.nx) * grid.ny;
  if (n < 0 || n >= plane * grid.nz) return false;
  const std::int64_t k = n / plane;
  const std::int64_t j = (n - k * plane) / grid.nx;
  const std::int64_t i = n - k * plane - j * grid.nx;
  return i >= 1 && i <= grid.nx - 2 && j >= 1 && j <= grid.ny - 2 && k >= 1 && k <= grid.nz - 2;
}

const char* input_fault(const BoundaryForceInputs& in) {
  if (in.boundary.entries == nullptr) return "the boundary list has no entries array";
  if (!dimensions_match(in.potential, in.boundary.nx, in.boundary.ny, in.boundary.nz))
    return "the boundary list does not match the potential grid";
  if (in.maps.x == nullptr || in.maps.y == nullptr || in.maps.z == nullptr) return "the face maps are missing";
  if (in.count > 0 && (in.widths == nullptr || in.prefactors == nullptr))
    return "the Gaussian widths and prefactors are missing";
  if (!std::isfinite(in.a_parameter) || !std::isfinite(in.b_parameter)) return "A or B is not finite";
  return nullptr;
}

const char* density_fault(const plain_grid& density, const plain_grid& potential) {
  if (density.values == nullptr) return "B averaging needs the saved density";
  const bool geometry_given = density.nx != 0 || density.ny != 0 || density.nz != 0;
  if (geometry_given && !dimensions_match(density, potential.nx, potential.ny, potential.nz))
    return "the saved density does not match the potential grid";
  return nullptr;
}

class BoundaryForces {
 public:
  BoundaryForces(const BoundaryForceInputs& in, float* scratch, float* forces)
      : in_(in), phi_(in.potential.values), scratch_(scratch), forces_(forces) {
    faces_.stride = {1, in.potential.nx, static_cast<std::int64_t>(in.potential.nx) * in.potential.ny};
    faces_.map = {in.maps.x, in.maps.y, in.maps.z};
    for (const boundary_entry& entry :
         std::span(in.boundary.entries, static_cast<std::size_t>(in.boundary.count))) {
      if (interior_node(in.potential, entry.index)) nodes_.push_back(entry.index);
    }
    // O = -A h / (2 * 7046.43): A times the energy's face derivative per
    // squared jump.
    o_ = -0.5F * in.a_parameter * in.potential.spacing / kGridChargeConstant;
  }

  void averaged() {
    const float b = in_.b_parameter;
    const float w = o_ * (1.0F + b) / 2.0F;
    const float s = (1.0F - b) / (1.0F + b);
    const bool averaging = b >= kAveragingThreshold;
    const float* density = in_.density.values;
    for (const std::int64_t n : nodes_) {
      float sum = 0.0F;
      for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t d = faces_.stride[static_cast<std::size_t>(axis)];
        const float* map = faces_.map[static_cast<std::size_t>(axis)];
        for (const std::int64_t other : {n + d, n - d}) {
          const float face = map[other > n ? n : other];
          // A NaN density compares as not greater and keeps the full weight.
          const float c = averaging && density[n] > density[other] ? s : 1.0F;
          sum += c * w * (face - in_.inner) * squared(phi_[other] - phi_[n]);
        }
      }
      scratch_[n] = sum;
    }
    gather(in_.atoms);
  }

  // Each axis's face terms sit on the lower node of their face; the atoms
  // are moved by -h/2 along the axis so that the Gaussians see them at the
  // face mid-points, and put back from a saved copy.
  void midpoint() {
    std::vector<float> saved(static_cast<std::size_t>(in_.count));
    const float half = in_.potential.spacing / 2.0F;
    for (int axis = 0; axis < 3; ++axis) {
      const auto a = static_cast<std::size_t>(axis);
      if (axis > 0) clear_pass(faces_.stride[a - 1]);
      fill_pass(faces_.stride[a], faces_.map[a]);
      for (int i = 0; i < in_.count; ++i) {
        float& x = coordinate(i, axis);
        saved[static_cast<std::size_t>(i)] = x;
        x -= half;
      }
      gather(in_.atoms);
      for (int i = 0; i < in_.count; ++i) coordinate(i, axis) = saved[static_cast<std::size_t>(i)];
    }
  }

 private:
  float& coordinate(int i, int axis) {
    pdb_atom_record& atom = in_.atoms[i];
    return axis == 0 ? atom.x : axis == 1 ? atom.y : atom.z;
  }

  // Removes exactly what the previous pass stored.
  void clear_pass(std::int64_t d) {
    for (const std::int64_t n : nodes_) {
      scratch_[n] = 0.0F;
      scratch_[n - d] = 0.0F;
    }
  }

  // Plain stores: two neighbouring entries write the same value for the
  // face between them.
  void fill_pass(std::int64_t d, const float* map) {
    for (const std::int64_t n : nodes_) {
      scratch_[n] = o_ * (map[n] - in_.inner) * squared(phi_[n + d] - phi_[n]);
      scratch_[n - d] = o_ * (map[n - d] - in_.inner) * squared(phi_[n] - phi_[n - d]);
    }
  }

  void gather(pdb_atom_record* atoms) {
    plain_grid grid = in_.potential;
    grid.values = scratch_;
    grid.integers = nullptr;
    grid.name = nullptr;
    gaussian_map(in_.handle, in_.count, atoms, in_.widths, in_.prefactors, in_.cutoff, kGaussianForces, grid,
                 forces_);
  }

  const BoundaryForceInputs& in_;
  const float* phi_;
  float* scratch_;
  float* forces_;
  FaceGeometry faces_;
  std::vector<std::int64_t> nodes_;
  float o_ = 0.0F;
};

}  // namespace

void add_dielectric_boundary_forces(const BoundaryForceInputs& in, float* scratch, float* forces) {
  if (in.boundary.count <= 0) return;
  if (const char* fault = input_fault(in)) {
    refuse_grid_call(kRoutine, fault);
    return;
  }
  if (in.b_parameter < 0.0F) {
    vq_printf(in.handle, "%s", "dielectric component of force not yet calculated for quadratic correction!!\n");
    return;
  }
  BoundaryForces part(in, scratch, forces);
  if (in.b_parameter > 0.0F) {
    if (in.b_parameter >= kAveragingThreshold) {
      if (const char* fault = density_fault(in.density, in.potential)) {
        refuse_grid_call(kRoutine, fault);
        return;
      }
    }
    part.averaged();
  } else {
    part.midpoint();
  }
}

}  // namespace vlt::toolkit
