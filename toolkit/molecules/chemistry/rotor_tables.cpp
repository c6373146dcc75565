// The precomputed tables of the hydrogen-rotor search: the rotor positions,
// each rotor's energy against the fixed atoms and the rotor-rotor pairs.

#include <array>
#include <cmath>
#include <cstddef>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/chemistry/hydrogen_rotors.h"

namespace vlt::toolkit {

namespace {

using Vector = std::array<float, 3>;

Vector at(const float* xyz, int atom) {
  const auto k = 3 * static_cast<std::size_t>(atom);
  return {xyz[k], xyz[k + 1], xyz[k + 2]};
}

float dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector difference(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

float coulomb(float qq, const Vector& a, const Vector& b) {
  const Vector d = difference(a, b);
  return qq * kRotorEnergyFactor / std::sqrt(dot(d, d) + kRotorSoftening);
}

// Writes rotor i's m positions from `out`.
void place_rotor(const float* coordinates, int hydrogen, int heavy, int third, int m, float* out) {
  const Vector h = at(coordinates, hydrogen);
  const Vector a = at(coordinates, heavy);
  Vector u = difference(a, at(coordinates, third));
  const float length = std::sqrt(dot(u, u));
  // Coincident axis atoms give no axis: the hydrogen then stays on a line
  // through the heavy atom instead of at a non-number.
  for (float& e : u) e = length > 0.0f ? e / length : 0.0f;
  const float along = dot(difference(h, a), u);
  const Vector foot = {a[0] + u[0] * along, a[1] + u[1] * along, a[2] + u[2] * along};
  const Vector v = difference(h, foot);
  const Vector w = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float step = 6.2831853f / static_cast<float>(m);
  float angle = 0.0f;  // grown by repeated addition, as the placements are
  for (int k = 0; k < m; ++k, angle += step)
    for (int e = 0; e < 3; ++e) out[3 * k + e] = foot[e] + v[e] * std::cos(angle) + w[e] * std::sin(angle);
}

bool is_rotor_hydrogen(const int* hydrogens, int r, int atom) {
  for (int i = 0; i < r; ++i)
    if (hydrogens[i] == atom) return true;
  return false;
}

}  // namespace

}  // namespace vlt::toolkit

int make_rotor_positions(const int* rotor_list, int r, int m, const float* coordinates, float** positions) {
  const auto per_rotor = 3 * static_cast<std::size_t>(m);
  auto* out = static_cast<float*>(vq_memory_alloc(static_cast<std::size_t>(r) * per_rotor * sizeof(float)));
  for (int i = 0; i < r; ++i)
    vlt::toolkit::place_rotor(coordinates, rotor_list[i], rotor_list[r + i], rotor_list[2 * r + i], m,
                              out + static_cast<std::size_t>(i) * per_rotor);
  *positions = out;
  return 1;
}

int rotor_state_energies(const int* hydrogens, int r, int m, const float* positions, const float* coordinates,
                         const float* charges, int atom_count, float** energies) {
  const auto rm = static_cast<std::size_t>(r) * static_cast<std::size_t>(m);
  auto* out = static_cast<float*>(vq_memory_calloc(rm, sizeof(float)));
  for (std::size_t ik = 0; ik < rm; ++ik) {
    const float q = charges[hydrogens[ik / static_cast<std::size_t>(m)]];
    const vlt::toolkit::Vector place = vlt::toolkit::at(positions, static_cast<int>(ik));
    double sum = 0.0;
    // Every rotor hydrogen is left out here: its pairs belong to the pair table.
    for (int j = 0; j < atom_count; ++j)
      if (charges[j] != 0.0f && !vlt::toolkit::is_rotor_hydrogen(hydrogens, r, j))
        sum += vlt::toolkit::coulomb(charges[j] * q, vlt::toolkit::at(coordinates, j), place);
    out[ik] = static_cast<float>(sum);
  }
  *energies = out;
  return 1;
}

int rotor_pair_energies(int r, const int* hydrogens, int m, const float* charges, const float* positions,
                        float** energies) {
  const auto rm = static_cast<std::size_t>(r) * static_cast<std::size_t>(m);
  auto* out = static_cast<float*>(vq_memory_calloc(rm * rm, sizeof(float)));
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) {
      if (i == j) continue;
      const float qq = charges[hydrogens[i]] * charges[hydrogens[j]];
      for (int k = 0; k < m; ++k)
        for (int l = 0; l < m; ++l)
          out[((static_cast<std::size_t>(i) * m + k) * r + j) * m + l] =
              vlt::toolkit::coulomb(qq, vlt::toolkit::at(positions, i * m + k), vlt::toolkit::at(positions, j * m + l));
    }
  *energies = out;
  return 1;
}

namespace vlt::toolkit {

// The base-m digits of a state, rotor 0 first; false for a state outside
// 0 to m^r - 1. Integer division: a float reciprocal loses digits of large
// states.
bool rotor_state_digits(int state, int m, int r, int* digits) {
  if (state < 0 || m < 1) return false;
  for (int j = 0; j < r - 1; ++j) {
    digits[j] = state % m;
    state /= m;
  }
  if (r > 0) digits[r - 1] = state;
  return r <= 0 || state < m;
}

}  // namespace vlt::toolkit

float rotor_state_rms_distance(int a, int b, const float* positions, int* work, int m, int r) {
  if (r <= 0) return 0.0f;
  if (!vlt::toolkit::rotor_state_digits(a, m, r, work) || !vlt::toolkit::rotor_state_digits(b, m, r, work + r)) {
    warning_printf("rotor state %d or %d is outside the %d positions of %d rotors\n", a, b, m, r);
    return -1.0f;
  }
  double sum = 0.0;
  for (int j = 0; j < r; ++j) {
    const vlt::toolkit::Vector d = vlt::toolkit::difference(vlt::toolkit::at(positions, j * m + work[j]),
                                                            vlt::toolkit::at(positions, j * m + work[r + j]));
    sum += vlt::toolkit::dot(d, d);
  }
  return static_cast<float>(std::sqrt(sum / r));
}
