// Volumes and shape moments of a molecule's Gaussian descriptions, and the
// entry points that fix the description's flags.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shape_moments.h"
#include "toolkit/grids/gaussian_shapes/gaussian_shapes.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace {

// Odd orders are subtracted whatever the sign their volume is stored with:
// the bond overlaps carry a positive volume, the full products a negative one.
float signed_volume_sum(const gaussian_sphere* records, int count) {
  // With two atoms of volume 10 and 12 and an odd-order overlap of 3, the sum is 19 whether the
  // overlap is stored as 3 or as -3. A null array or a count below 1 gives 0.
  float sum = 0.0F;
  if (records == nullptr || count < 1) return sum;
  for (const gaussian_sphere& g : std::span(records, static_cast<std::size_t>(count)))
    sum += (g.order & 1) != 0 ? -std::abs(g.volume) : g.volume;
  return sum;
}

// The builder of a kind: 1 with the records, 0 with none (unknown kinds too).
int build_by_kind(int molecule, std::string_view kind, int drop, gaussian_sphere** records, int* count) {
  // The match is exact and case-sensitive. kind must not come from a null pointer, which
  // shape_of_kind rules out before calling.
  if (kind == "atoms") return make_atom_gaussians(molecule, 0, drop, records, count);
  if (kind == "bonds") return make_atom_gaussians(molecule, 1, drop, records, count);
  if (kind == "full") return make_gaussian_hierarchy(molecule, drop, records, count);
  warning_printf("unknown Gaussian shape kind: %s\n", std::string(kind).c_str());
  return 0;
}

// Common path of the shape entry points: build the records, reduce them to moments, then free
// them. The outputs are filled on failure too, with zeros and unit axes. A description whose
// signed volume cancels to 0 also returns 0, but its records are still freed.
int shape_of_kind(int molecule, float* shape_moments, const char* kind, float* frame, float* centroid,
                  int with_h) {
  gaussian_sphere* records = nullptr;
  int count = 0;
  // The builders take a drop flag, the opposite of with_h: 1 becomes 0 and keeps the hydrogens, 0
  // becomes 1 and drops them.
  const int drop = std::abs(1 - with_h);
  int result = 0;
  if (kind != nullptr && build_by_kind(molecule, kind, drop, &records, &count) == 1) {
    result = gaussian_shape_moments(count, records, shape_moments, centroid, frame);
    free_Z_array(molecule, records);
  } else {
    // No description: an empty record rather than non-finite values.
    gaussian_shape_moments(0, nullptr, shape_moments, centroid, frame);
  }
  return result;
}

// The volume is set to 0 before building, so a failed build leaves 0 and not the caller's old
// value. The records are needed only for the sum and are freed here.
int full_volume(int molecule, float* volume, int drop) {
  gaussian_sphere* records = nullptr;
  int count = 0;
  if (volume == nullptr) return 0;
  *volume = 0.0F;
  if (make_gaussian_hierarchy(molecule, drop, &records, &count) != 1) return 0;
  *volume = signed_volume_sum(records, count);
  free_Z_array(molecule, records);
  return 1;
}

}  // namespace

// Frame and centroid are needed by the reduction but discarded here, so local buffers serve.
int gaussian_shape_by_kind(int molecule, float* shape_moments, const char* kind, int with_h) {
  float frame[9];
  float centroid[3];
  return shape_of_kind(molecule, shape_moments, kind, frame, centroid, with_h);
}

int gaussian_shape_by_kind_with_points(int molecule, float* shape_moments, const char* kind, float* frame,
                                       float* centroid, int with_h) {
  // This early return leaves shape_moments untouched, unlike a failed description, which zeroes
  // it.
  if (frame == nullptr || centroid == nullptr) return 0;
  return shape_of_kind(molecule, shape_moments, kind, frame, centroid, with_h);
}

int gaussian_shape_by_kind_transformed(int molecule, const char* kind, int with_h) {
  float shape_moments[kShapeMomentCount];
  float frame[9];
  float centroid[3];
  // Returning before the transform is set leaves the molecule's coordinates and transform as they
  // were when there is no usable frame.
  if (shape_of_kind(molecule, shape_moments, kind, frame, centroid, with_h) != 1) return 0;
  vq_set_molecule_transform_from_matrix(frame, centroid, molecule);
  vq_apply_molecule_transform(molecule);
  return 1;
}

// Builds the four descriptions in turn: atoms, bonds, full, and full without hydrogens. A failed
// build prints a volume of 0 and does not stop the rest, and the return value is 1 in every case.
int print_gaussian_volumes(int molecule) {
  gaussian_sphere* records = nullptr;
  int count = 0;
  if (make_atom_gaussians(molecule, 0, 0, &records, &count) != 1) count = 0;
  std::printf("atm vol = %f\n", static_cast<double>(signed_volume_sum(records, count)));
  // Cleared so that the next builder is not handed the previous description as its old array.
  records = nullptr;
  if (make_atom_gaussians(molecule, 1, 0, &records, &count) != 1) count = 0;
  std::printf("bond vol = %f\n", static_cast<double>(signed_volume_sum(records, count)));
  records = nullptr;
  if (make_gaussian_hierarchy(molecule, 0, &records, &count) != 1) count = 0;
  std::printf("full vol = %f, num= %d\n", static_cast<double>(signed_volume_sum(records, count)), count);
  // records still points at the previous full description and is passed on as the old array. If
  // this build fails, the pointer and count stay as they were, so setting count to 0 is what makes
  // the printed sum 0.
  if (make_gaussian_hierarchy(molecule, 1, &records, &count) != 1) count = 0;
  std::printf("full vol (h) = %f, num= %d\n", static_cast<double>(signed_volume_sum(records, count)), count);
  std::fflush(stdout);
  return 1;
}

// The last argument is the drop flag, so the plain name keeps hydrogens, as the with_h form does.
int vq_gaussian_full_volume(int molecule, float* volume) { return full_volume(molecule, volume, 0); }
int vq_gaussian_full_volume_with_h(int molecule, float* volume) { return full_volume(molecule, volume, 0); }
int vq_gaussian_full_volume_no_h(int molecule, float* volume) { return full_volume(molecule, volume, 1); }

// The last argument here is with_h, so 0 drops hydrogens: the plain name matches the no_h form,
// unlike vq_gaussian_full_volume.
int vq_gaussian_shape_moments(int molecule, const char* kind, float* shape_moments) {
  return gaussian_shape_by_kind(molecule, shape_moments, kind, 0);
}
int vq_gaussian_shape_moments_with_h(int molecule, const char* kind, float* shape_moments) {
  return gaussian_shape_by_kind(molecule, shape_moments, kind, 1);
}
int vq_gaussian_shape_moments_no_h(int molecule, const char* kind, float* shape_moments) {
  return gaussian_shape_by_kind(molecule, shape_moments, kind, 0);
}

// Follows the moments functions in dropping hydrogens under the plain name. Both frame and
// centroid must be supplied, or the call returns 0.
int vq_gaussian_shape_frame(int molecule, const char* kind, float* shape_moments, float* frame, float* centroid) {
  return gaussian_shape_by_kind_with_points(molecule, shape_moments, kind, frame, centroid, 0);
}
int vq_gaussian_shape_frame_with_h(int molecule, const char* kind, float* shape_moments, float* frame,
                                   float* centroid) {
  return gaussian_shape_by_kind_with_points(molecule, shape_moments, kind, frame, centroid, 1);
}
int vq_gaussian_shape_frame_no_h(int molecule, const char* kind, float* shape_moments, float* frame,
                                 float* centroid) {
  return gaussian_shape_by_kind_with_points(molecule, shape_moments, kind, frame, centroid, 0);
}

// Changes the molecule itself. The plain name derives the frame without hydrogens.
int vq_gaussian_shape_align(int molecule, const char* kind) {
  return gaussian_shape_by_kind_transformed(molecule, kind, 0);
}
int vq_gaussian_shape_align_with_h(int molecule, const char* kind) {
  return gaussian_shape_by_kind_transformed(molecule, kind, 1);
}
int vq_gaussian_shape_align_no_h(int molecule, const char* kind) {
  return gaussian_shape_by_kind_transformed(molecule, kind, 0);
}

// The two flags are bonds and drop_hydrogens, so the plain name keeps hydrogens. The records go to
// the caller, who passes them back as the old array or releases them, as shape_of_kind does with
// free_Z_array.
int vq_atom_gaussians(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 0, 0, records, count);
}
int vq_atom_gaussians_with_h(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 0, 0, records, count);
}
int vq_atom_gaussians_no_h(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 0, 1, records, count);
}
// The same builder with the bonds flag set, which adds the subtracted overlaps; hydrogens are
// again kept under the plain name.
int vq_bond_gaussians(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 1, 0, records, count);
}
int vq_bond_gaussians_with_h(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 1, 0, records, count);
}
int vq_bond_gaussians_no_h(int molecule, gaussian_sphere** records, int* count) {
  return make_atom_gaussians(molecule, 1, 1, records, count);
}
// Here the plain name drops hydrogens, unlike vq_atom_gaussians and vq_bond_gaussians, so a caller
// comparing descriptions should use the suffixed forms.
int vq_full_gaussians(int molecule, gaussian_sphere** records, int* count) {
  return make_gaussian_hierarchy(molecule, 1, records, count);
}
int vq_full_gaussians_with_h(int molecule, gaussian_sphere** records, int* count) {
  return make_gaussian_hierarchy(molecule, 0, records, count);
}
int vq_full_gaussians_no_h(int molecule, gaussian_sphere** records, int* count) {
  return make_gaussian_hierarchy(molecule, 1, records, count);
}
