/*
 * Converts between quaternions and 3x3 rotation matrices in both directions. Towards a matrix, the
 * quadratic form is evaluated first and then divided by |q|^2, so no square root is taken. Back
 * from a matrix, the six pairwise products of the components are read off the off-diagonal
 * elements, and the number of exact zeros among them selects one of three recoveries: one, two, or
 * at least three non-zero components. The free functions at the end copy between plain arrays and
 * the array types around these steps.
 */
#include "toolkit/foundation/rotations/quaternion_matrix.h"

#include <cmath>
#include <cstdlib>

namespace vlt::toolkit {

namespace {

enum Component { kW = 0, kX = 1, kY = 2, kZ = 3 };

// Pairwise products of a unit quaternion's components, read back from the
// matrix: quarter sums and differences of opposite off-diagonal elements.
struct ComponentProducts {
  float wx, wy, wz, xy, xz, yz;

  // The order of a and b does not matter, but they must differ: no squares are stored, and equal
  // indices would return an unrelated product.
  float of(int a, int b) const {
    if (a > b) return of(b, a);
    if (a == kW) return b == kX ? wx : b == kY ? wy : wz;
    if (a == kX) return b == kY ? xy : xz;
    return yz;
  }
};

ComponentProducts products_of(const RotationMatrix& m) {
  return {(m[5] - m[7]) / 4.0f, (m[6] - m[2]) / 4.0f, (m[1] - m[3]) / 4.0f,
          (m[1] + m[3]) / 4.0f, (m[6] + m[2]) / 4.0f, (m[5] + m[7]) / 4.0f};
}

// This is 1 for a rotation matrix, whose rows have unit length.
float first_row_square(const RotationMatrix& m) { return m[0] * m[0] + m[1] * m[1] + m[2] * m[2]; }

// No off-diagonal product survives: at most one component is non-zero, found
// from the signs of the diagonal (a half turn about x makes M11 + M22 = -2).
Quaternion single_component(const RotationMatrix& m) {
  // The identity has no negative sum and keeps w. A half turn about y has diagonal (-1, 1, -1):
  // the first sum is 0, the second -2, so y is chosen.
  Component c = kW;
  if (m[4] + m[8] < 0.0f) {
    c = kX;
  } else if (m[0] + m[8] < 0.0f) {
    c = kY;
  } else if (m[0] + m[4] < 0.0f) {
    c = kZ;
  }
  Quaternion q{};
  q[c] = std::sqrt(first_row_square(m));
  return q;
}

// Exactly one product is non-zero: it names the two components.
Quaternion component_pair(const RotationMatrix& m, const ComponentProducts& p) {
  const float l = first_row_square(m);
  // The w, x pair needs no test of its own, because the caller guarantees one non-zero product and
  // the branches rule out the other five.
  int a = kW, b = kX;
  float diagonal = m[4] + m[8];
  if (p.wy != 0.0f) {
    b = kY, diagonal = m[0] + m[8];
  } else if (p.wz != 0.0f) {
    b = kZ, diagonal = m[0] + m[4];
  } else if (p.xz != 0.0f) {
    a = kX, b = kZ, diagonal = m[0] - m[8];
  } else if (p.xy != 0.0f) {
    a = kX, b = kY, diagonal = m[0] - m[4];
  } else if (p.yz != 0.0f) {
    a = kY, b = kZ, diagonal = m[4] - m[8];
  }
  Quaternion q{};
  // The diagonal sum or difference equals 2 (a^2 - b^2), and a^2 + b^2 = 1, so the root is 2|a|.
  // For a quarter turn about x, diagonal is 0 and both components come out as 0.7071.
  q[a] = 0.5f * std::sqrt(2.0f * l + diagonal);
  // Rounding can leave l a hair below first^2, where the second is 0 anyway.
  const float second = std::sqrt(std::fmax(0.0f, l - q[a] * q[a]));
  // The first component is taken positive, so the product's sign is the sign of the second.
  q[b] = p.of(a, b) < 0.0f ? -second : second;
  return q;
}

// The first of three ratios whose denominator is not zero; 0 when none is
// (only a matrix that is no rotation gets there).
float first_ratio(const float (&ratios)[3][3]) {
  for (const auto& r : ratios) {
    if (r[2] != 0.0f) return r[0] * r[1] / r[2];
  }
  return 0.0f;
}

Quaternion general_components(const ComponentProducts& p) {
  // Each row is a way to a square: (w z)(w x) / (x z) = w^2. Three ways are needed because one
  // zero component makes some denominators vanish; for a non-zero component, the row dividing by
  // the other two non-zero ones still works.
  const float w2[3][3] = {{p.wz, p.wx, p.xz}, {p.wz, p.wy, p.yz}, {p.wx, p.wy, p.xy}};
  const float x2[3][3] = {{p.xz, p.wx, p.wz}, {p.xz, p.xy, p.yz}, {p.xy, p.wx, p.wy}};
  const float y2[3][3] = {{p.yz, p.wy, p.wz}, {p.yz, p.xy, p.xz}, {p.xy, p.wy, p.wx}};
  const float z2[3][3] = {{p.yz, p.wz, p.wy}, {p.xz, p.yz, p.xy}, {p.xz, p.wz, p.wx}};
  const float magnitude[4] = {std::sqrt(first_ratio(w2)), std::sqrt(first_ratio(x2)),
                              std::sqrt(first_ratio(y2)), std::sqrt(first_ratio(z2))};
  Quaternion q{};
  int lead = -1;  // the first non-zero component, taken positive
  for (int c = kW; c <= kZ; ++c) {
    if (lead < 0) {
      q[c] = magnitude[c];
      if (magnitude[c] > 0.0f) lead = c;
    } else {
      // Signs follow from the product with the lead. For (0.5, 0.5, -0.5, 0.5) all magnitudes are
      // 0.5, w leads, and the product wy = -0.25 makes y negative.
      q[c] = p.of(lead, c) < 0.0f ? -magnitude[c] : magnitude[c];
    }
  }
  return q;
}

}  // namespace

RotationMatrix unnormalised_rotation_matrix(const Quaternion& q) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  return {w * w + x * x - y * y - z * z, 2.0f * (x * y + w * z),        2.0f * (x * z - w * y),
          2.0f * (x * y - w * z),        w * w + y * y - x * x - z * z, 2.0f * (y * z + w * x),
          2.0f * (x * z + w * y),        2.0f * (y * z - w * x),        w * w + z * z - x * x - y * y};
}

bool rotation_matrix(const Quaternion& q, RotationMatrix& matrix) {
  matrix = unnormalised_rotation_matrix(q);
  const float norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // The matrix is already all zeros at this point, and returning here avoids the division by zero.
  if (norm == 0.0f) return false;
  if (norm != 1.0f) {
    // The elements are quadratic in q, so the divisor is |q|^2 and not |q|: (2, 0, 0, 0) gives 4
    // on the diagonal, and a scale of 0.25 restores the identity.
    const float scale = 1.0f / norm;
    for (float& element : matrix) element *= scale;
  }
  return true;
}

Quaternion quaternion_of_matrix(const RotationMatrix& matrix) {
  const ComponentProducts p = products_of(matrix);
  const float all[6] = {p.wx, p.wy, p.wz, p.xy, p.xz, p.yz};
  int zeros = 0;
  // The zeros are counted exactly, with no tolerance. One non-zero component leaves six zeros, two
  // leave five, three leave three and four leave none.
  for (float product : all) zeros += product == 0.0f ? 1 : 0;
  if (zeros == 6) return single_component(matrix);
  if (zeros == 5) return component_pair(matrix, p);
  return general_components(p);
}

}  // namespace vlt::toolkit

namespace {

vlt::toolkit::RotationMatrix matrix_from(const float matrix[9]) {
  vlt::toolkit::RotationMatrix m;
  for (int i = 0; i < 9; ++i) m[i] = matrix[i];
  return m;
}

}  // namespace

int quaternion_to_matrix(const float quaternion[4], float matrix[9]) {
  vlt::toolkit::RotationMatrix m;
  // Input and result both pass through local copies, so the two arrays may overlap.
  const bool done = vlt::toolkit::rotation_matrix({quaternion[0], quaternion[1], quaternion[2], quaternion[3]}, m);
  for (int i = 0; i < 9; ++i) matrix[i] = m[i];
  return done ? 1 : 0;
}

int quaternion_to_rows(int normalise, const float quaternion[4], float rows[3][3]) {
  const vlt::toolkit::Quaternion q{quaternion[0], quaternion[1], quaternion[2], quaternion[3]};
  vlt::toolkit::RotationMatrix m = vlt::toolkit::unnormalised_rotation_matrix(q);
  int result = 1;
  // Only the value 1 normalises; any other, not just 0, leaves the rows unscaled.
  if (normalise == 1) {
    const float norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (norm == 0.0f) {
      result = 0;  // every element is 0 already: dividing would make NaNs of them
    } else {
      // Divides each element where rotation_matrix multiplies by a reciprocal, so the two routes
      // can differ in the last bits.
      for (float& element : m) element /= norm;
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rows[r][c] = m[3 * r + c];
  }
  return result;
}

void matrix_to_quaternion(const float matrix[9], float quaternion[4]) {
  const vlt::toolkit::Quaternion q = vlt::toolkit::quaternion_of_matrix(matrix_from(matrix));
  for (int i = 0; i < 4; ++i) quaternion[i] = q[i];
}

void quaternion_from_matrix(const float matrix[9], float quaternion[4]) { matrix_to_quaternion(matrix, quaternion); }

int random_rotation_matrix(float matrix[9]) {
  // This reseeds the C library's shared generator, so other users of std::rand in the process have
  // their sequence restarted as well.
  std::srand(1);
  float q[4];
  // Components are multiples of 0.001 from 0 to 0.999, never negative; the conversion then
  // normalises them.
  for (float& component : q) component = static_cast<float>((std::rand() % 1000) * 0.001);
  quaternion_to_matrix(q, matrix);
  return 1;
}
