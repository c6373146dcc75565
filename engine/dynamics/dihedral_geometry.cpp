/*
 * Turns four atom positions into plane normals and an angle, then an energy derivative by that
 * angle into four gradients and a virial. dihedralOf must return a value first, because the
 * gradient divides by rt2, ru2 and rcb. The virial takes the same Dihedral and the gradients made
 * from it.
 */
#include "engine/dynamics/dihedral_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/setup/engine_context.h"
#include "engine/setup/vector_math.h"

namespace vlt::engine {

std::optional<Dihedral> dihedralOf(const Engine& e, const std::array<int, 4>& atoms) {
  const Vector3 a = position(e, atoms[0]);
  const Vector3 b = position(e, atoms[1]);
  const Vector3 c = position(e, atoms[2]);
  const Vector3 d = position(e, atoms[3]);
  Dihedral g;
  g.ba = minus(b, a);
  g.cb = minus(c, b);
  g.dc = minus(d, c);
  g.ca = minus(c, a);
  g.db = minus(d, b);
  g.t = cross(g.ba, g.cb);
  g.u = cross(g.cb, g.dc);
  g.rt2 = dot(g.t, g.t);
  g.ru2 = dot(g.u, g.u);
  g.rtru = std::sqrt(g.rt2 * g.ru2);
  // A zero cb makes both normals zero, so this test also guards the later divisions by rcb.
  if (g.rtru == 0.0) return std::nullopt;
  g.rcb = std::sqrt(dot(g.cb, g.cb));
  g.cosine = dot(g.t, g.u) / g.rtru;
  // t x u lies along cb, which gives the sine its sign: ba (-1,0,0), cb (0,0,1), dc (0,1,0) give
  // cosine 0, sine 1.
  g.sine = dot(g.cb, cross(g.t, g.u)) / (g.rcb * g.rtru);
  return g;
}

std::array<Vector3, 4> dihedralGradient(const Dihedral& d, double de_dphi) {
  const auto& [xt, yt, zt] = d.t;
  const auto& [xu, yu, zu] = d.u;
  const auto& [xcb, ycb, zcb] = d.cb;
  const auto& [xba, yba, zba] = d.ba;
  const auto& [xdc, ydc, zdc] = d.dc;
  const auto& [xca, yca, zca] = d.ca;
  const auto& [xdb, ydb, zdb] = d.db;
  // ft and fu are the energy's derivatives by t and u; the cross products below carry them to the
  // atoms, and the four gradients sum to zero.
  const double t_scale = de_dphi / (d.rt2 * d.rcb);
  const double u_scale = -de_dphi / (d.ru2 * d.rcb);
  const double ftx = t_scale * (yt * zcb - ycb * zt);
  const double fty = t_scale * (zt * xcb - zcb * xt);
  const double ftz = t_scale * (xt * ycb - xcb * yt);
  const double fux = u_scale * (yu * zcb - ycb * zu);
  const double fuy = u_scale * (zu * xcb - zcb * xu);
  const double fuz = u_scale * (xu * ycb - xcb * yu);
  return {{
      {zcb * fty - ycb * ftz, xcb * ftz - zcb * ftx, ycb * ftx - xcb * fty},
      {yca * ftz - zca * fty + zdc * fuy - ydc * fuz, zca * ftx - xca * ftz + xdc * fuz - zdc * fux,
       xca * fty - yca * ftx + ydc * fux - xdc * fuy},
      {zba * fty - yba * ftz + ydb * fuz - zdb * fuy, xba * ftz - zba * ftx + zdb * fux - xdb * fuz,
       yba * ftx - xba * fty + xdb * fuy - ydb * fux},
      {zcb * fuy - ycb * fuz, xcb * fuz - zcb * fux, ycb * fux - xcb * fuy},
  }};
}

void addDihedralVirial(std::span<double, 3> virial, const Dihedral& d, const std::array<Vector3, 4>& gradient) {
  for (std::size_t k = 0; k < 3; ++k) {
    // Positions are taken relative to b, so its gradient drops out and the origin does not matter.
    virial[k] += d.cb[k] * (gradient[2][k] + gradient[3][k]) - d.ba[k] * gradient[0][k] + d.dc[k] * gradient[3][k];
  }
}

void addDihedralVirial(Engine& e, const Dihedral& d, const std::array<Vector3, 4>& gradient) {
  // Element 0 is skipped; x, y and z go to elements 1 to 3.
  addDihedralVirial(std::span<double, 3>(e.virial_tensor.component.data() + 1, 3), d, gradient);
}

TermOutcome dihedralTerm(const Dihedral& d, const std::array<Vector3, 4>& gradient, std::span<Vector3> slots,
                         TermSums& sums) {
  // Slots are overwritten and must hold at least four vectors, while the virial is added to.
  std::copy(gradient.begin(), gradient.end(), slots.begin());
  addDihedralVirial(sums.virial, d, gradient);
  return TermOutcome::counted;
}

}  // namespace vlt::engine
