// The rigid transform: a quaternion (w, x, y, z), used normalised but stored
// as given, and a translation. A point p becomes M p + t; the inverse is the
// transposed matrix times (p - t).

#include <cmath>
#include <cstdio>
#include <span>

#include "toolkit/foundation/rotations/quaternion_matrix.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_fields.h"

namespace vlt::toolkit {

namespace {

using molecule_fields::kTransform;

// The rotation is kept row by row in m, nine values, so m[3 * row + column] is one element;
// forward and inverse both index it that way.
struct RigidMotion {
  RotationMatrix m;
  float t[3];
};

// The motion of the stored transform, from the normalised quaternion in
// single precision; nullopt (after the message) for a zero quaternion.
std::optional<RigidMotion> stored_motion(std::span<const float> transform) {
  const float w = transform[0], x = transform[1], y = transform[2], z = transform[3];
  const float norm = w * w + x * x + y * y + z * z;
  // Tested before the division below, which would otherwise turn all four components into NaN and
  // spread them to every coordinate.
  if (norm == 0.0f) {
    std::fputs("quaternion of length zero set for molecule!\n", stdout);
    return std::nullopt;
  }
  const float length = std::sqrt(norm);
  RigidMotion motion{unnormalised_rotation_matrix({w / length, x / length, y / length, z / length}),
                     {transform[4], transform[5], transform[6]}};
  return motion;
}

// Runs forward or inverse over the molecule's coordinates in place. Gives -1 when the handle fails
// the check, 0 without a usable transform or coordinates, and 1 otherwise. The transform is looked
// at before the atom count, so a molecule without atoms still gives 0 when no transform is set.
template <class Move>
int move_current_set(Move move, int handle) {
  const molecule_record* record = checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto transform = field_values(kTransform, *record, handle);
  if (!transform) return 0;
  const auto motion = stored_motion(*transform);
  if (!motion) return 0;
  if (record->atom_number <= 0) return 1;
  float* xyz = vq_molecule_coordinates_pointer(handle);
  // Nothing to move: refused rather than reading coordinates that are not there.
  if (xyz == nullptr) return 0;
  for (int atom = 0; atom < record->atom_number; ++atom) move(*motion, xyz + 3 * atom);
  return 1;
}

void forward(const RigidMotion& motion, float* p) {
  const auto& m = motion.m;
  // All three inputs are copied first, because p is overwritten while the later rows still need
  // the old values.
  const float x = p[0], y = p[1], z = p[2];
  p[0] = m[0] * x + m[1] * y + m[2] * z + motion.t[0];
  p[1] = m[3] * x + m[4] * y + m[5] * z + motion.t[1];
  p[2] = m[6] * x + m[7] * y + m[8] * z + motion.t[2];
}

// Undoes forward by taking t off first and then reading m by columns. With m = (0, -1, 0, 1, 0, 0,
// 0, 0, 1) and t = (1, 0, 0), forward takes (1, 0, 0) to (1, 1, 0); here that becomes (0, 1, 0)
// and then (1, 0, 0) again.
void inverse(const RigidMotion& motion, float* p) {
  const auto& m = motion.m;
  const float x = p[0] - motion.t[0], y = p[1] - motion.t[1], z = p[2] - motion.t[2];
  p[0] = m[0] * x + m[3] * y + m[6] * z;
  p[1] = m[1] * x + m[4] * y + m[7] * z;
  p[2] = m[2] * x + m[5] * y + m[8] * z;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_set_molecule_transform(const float* transform, int handle) {
  return tk::set_field(tk::kTransform, transform, handle);
}
int vq_has_molecule_transform(int handle) { return tk::has_field(tk::kTransform, handle); }
int vq_get_molecule_transform(float* transform, int handle) { return tk::get_field(tk::kTransform, transform, handle); }

// Either output may be null and is then skipped; asking for neither gives 0, like a molecule
// without a transform.
int vq_get_molecule_transform_matrix(float* matrix, float* translation, int handle) {
  const tk::molecule_record* record = tk::checked_molecule(handle);
  if (record == nullptr) return -1;
  const auto transform = tk::field_values(tk::kTransform, *record, handle);
  if ((matrix == nullptr && translation == nullptr) || !transform) return 0;
  if (matrix != nullptr) quaternion_to_matrix(transform->data(), matrix);
  if (translation != nullptr) std::copy_n(transform->data() + 4, 3, translation);
  return 1;
}

int vq_set_molecule_transform_from_matrix(const float* matrix, const float* translation, int handle) {
  if (tk::checked_molecule(handle) == nullptr) return -1;
  // Starts as the identity, so a null matrix stores no rotation and a null translation stores no
  // shift.
  float values[tk::kTransformValues] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  if (matrix != nullptr) matrix_to_quaternion(matrix, values);
  if (translation != nullptr) std::copy_n(translation, 3, values + 4);
  vq_set_molecule_transform(values, handle);
  return 1;
}

// Only coordinates change; the stored transform stays, so a second call moves the atoms again.
int vq_apply_molecule_transform(int handle) { return tk::move_current_set(tk::forward, handle); }
int vq_apply_molecule_inverse_transform(int handle) { return tk::move_current_set(tk::inverse, handle); }
