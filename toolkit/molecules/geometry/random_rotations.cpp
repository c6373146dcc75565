// Uniformly random rigid rotations of records and point sets. The unit
// quaternion comes from Marsaglia's method on the platform generator.

#include <cmath>
#include <cstdlib>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/rotations/quaternion_matrix.h"
#include "toolkit/molecules/object/molecules_state.h"
#include "toolkit/molecules/geometry/point_sets.h"

namespace vlt::toolkit {

namespace {

struct Rows {
  float m[3][3];
};

// Each operation seeds the generator from the clock on its own first call.
void seed_once(bool& seeded) {
  if (seeded) return;
  std::srand(static_cast<unsigned>(time_of_day().seconds));
  seeded = true;
}

// A value in [-1, 1) in steps of 0.0002, each step rounded to f32.
float draw_unit() {
  const auto fraction = static_cast<float>((std::rand() % 10000) * 0.0001);
  return 2.0f * fraction - 1.0f;
}

struct Pair {
  float first, second, square;
};

// A point of the unit disc; with a zero square refused too when the pair
// must divide (u3 = u4 = 0 cannot finish the quaternion).
Pair draw_in_disc(bool refuse_centre) {
  for (;;) {
    const float a = draw_unit();
    const float b = draw_unit();
    const float square = a * a + b * b;
    if (square <= 1.0f && !(refuse_centre && square == 0.0f)) return {a, b, square};
  }
}

Rows random_rotation_rows() {
  const Pair p = draw_in_disc(false);
  const Pair q = draw_in_disc(true);
  const float f = std::sqrt((1.0f - p.square) / q.square);
  const float quaternion[4] = {p.first, p.second, q.first * f, q.second * f};
  Rows rows{};
  quaternion_to_rows(1, quaternion, rows.m);
  return rows;
}

void turn(const Rows& r, float& x, float& y, float& z) {
  const float px = x, py = y, pz = z;
  x = r.m[0][0] * px + r.m[0][1] * py + r.m[0][2] * pz;
  y = r.m[1][0] * px + r.m[1][1] * py + r.m[1][2] * pz;
  z = r.m[2][0] * px + r.m[2][1] * py + r.m[2][2] * pz;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int random_rotate_pdb_array(pdb_atom_record* records, int count) {
  if (records == nullptr || count < 1) return 0;
  tk::seed_once(tk::molecules_state().records_rotation_seeded);
  const tk::Rows rows = tk::random_rotation_rows();
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < count; ++i) {
    sum[0] += records[i].x;
    sum[1] += records[i].y;
    sum[2] += records[i].z;
  }
  const float c[3] = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                      static_cast<float>(sum[2] / count)};
  for (int i = 0; i < count; ++i) {
    pdb_atom_record& r = records[i];
    float x = r.x - c[0], y = r.y - c[1], z = r.z - c[2];
    tk::turn(rows, x, y, z);
    r.x = c[0] + x;
    r.y = c[1] + y;
    r.z = c[2] + z;
  }
  return 1;
}

int random_rotate_points(float* points, int count, float* matrix) {
  if (matrix == nullptr || count < 0 || (count > 0 && points == nullptr)) return 0;
  tk::seed_once(tk::molecules_state().points_rotation_seeded);
  const tk::Rows rows = tk::random_rotation_rows();
  for (int i = 0; i < count; ++i) tk::turn(rows, points[3 * i], points[3 * i + 1], points[3 * i + 2]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) matrix[3 * r + c] = rows.m[r][c];
  return 1;
}
