/*
 * Computes one effective radius per atom from how far the other atoms keep the solvent away from
 * it. STILL, HCT and ACE each sum pair terms from born_terms and convert the sum to a radius;
 * their rows run in parallel, which works because a row writes only its own born_radius entry.
 * ONION grows shells around one atom at a time and stays serial, since it alters a shared radius
 * array as it goes. The chain rule differentiates the same sums, so a change to what goes into one
 * here must be repeated there.
 */
#include "engine/dynamics/born_radii.h"

#include <algorithm>
#include <numbers>
#include <string_view>
#include <vector>

#include "engine/dynamics/born_model_terms.h"
#include "engine/dynamics/born_rows.h"
#include "engine/setup/area_index.h"
#include "engine/setup/atom_surface.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

// Negative because g is an energy: a g of -83.013455 gives a radius of 2.0, and a radius is
// positive only while g is negative.
constexpr double kStillElectric = -166.02691;  // half the electric factor, kcal Angstrom/mol
constexpr double kFirstShell = 0.1;            // Angstrom
constexpr double kShellGrowth = 1.5;
constexpr double kExposed = 0.99;  // a shell this exposed counts as the solvent's from here out
constexpr int kRadiiPerRecord = 5;

double squaredDistance(const AtomCoordinates& c, int i, int k) {
  const double dx = c.x[at(i)] - c.x[at(k)];
  const double dy = c.y[at(i)] - c.y[at(k)];
  const double dz = c.z[at(i)] - c.z[at(k)];
  return dx * dx + dy * dy + dz * dz;
}

// Every atom's solvation radius with the Born offset, atom i at index i.
std::vector<double> offsetRadii(const Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  std::vector<double> radius(at(e.atom_coordinates.count + 1), 0.0);
  for (int i = 1; i <= e.atom_coordinates.count; ++i) radius[at(i)] = s.radius[at(i)] + s.born_offset;
  return radius;
}

// Shells of growing thickness around the atom: each adds the exposed
// fraction of its middle sphere times its share of 1/r, until a shell is
// nearly all exposed and the rest out to infinity counts whole.
double onionRadius(Engine& e, int i, std::vector<double>& radius) {
  const double r0 = radius[at(i)];
  double sum = 0.0;
  double thickness = kFirstShell;
  double r = r0;
  for (;;) {
    const double middle = r + thickness / 2.0;
    // surfatom takes the sphere size from the array, so atom i's entry stands in for the shell's
    // middle radius until it is restored below.
    radius[at(i)] = middle;
    double area = 0.0;
    surfatom(e, i, area, radius);
    const double fraction = area / (4.0 * std::numbers::pi * middle * middle);
    // Negated so that a fraction that is not a number also ends the loop. A lone atom stops at the
    // first shell and gets exactly its own radius back.
    if (!(fraction < kExposed)) break;
    // Example with r0 = 1.5: a half-exposed first shell from 1.5 to 1.6 adds 0.5 (1/1.5 - 1/1.6) =
    // 0.0208. If the next shell is open, 1/1.6 is added, the sum is 0.6458 and the radius 1.548.
    sum += fraction * (1.0 / r - 1.0 / (r + thickness));
    r += thickness;
    thickness *= kShellGrowth;
  }
  sum += 1.0 / r;
  // The next atoms see this one at its true size, so the entry must be put back.
  radius[at(i)] = r0;
  return 1.0 / sum;
}

void onionRadii(Engine& e) {
  std::vector<double> radius = offsetRadii(e);
  for (int i = 1; i <= e.atom_coordinates.count; ++i) e.solvation_arrays.born_radius[at(i)] = onionRadius(e, i, radius);
}

// Atom i itself, its bonded neighbours and its 1-3 partners, ascending:
// none of them descreens i.
void stillExclusions(const Engine& e, int i, std::vector<int>& excluded) {
  excluded.assign(1, i);
  for (int k : bondedNeighbours(e, i)) excluded.push_back(k);
  for (int k : partners13(e, i)) excluded.push_back(k);
  std::sort(excluded.begin(), excluded.end());
  // An atom can be both bonded and a 1-3 partner, as in a three-membered ring. A duplicate would
  // leave stillRadii's cursor stuck on a number already passed, and the later exclusions would be
  // missed.
  excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
}

void stillRadii(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  const double p4 = s.still_constants[3];
  const double p5 = s.still_constants[4];
  forBornRows(e, [&](int first, int last) {
    // Declared inside the task, so threads do not share the buffer, while the rows of one task
    // reuse its storage.
    std::vector<int> excluded;
    for (int i = first; i <= last; ++i) {
      stillExclusions(e, i, excluded);
      auto next = excluded.begin();
      double g = s.polarization_self_term[at(i)];
      for (int k = 1; k <= c.count; ++k) {
        // k and the list both ascend, so a single cursor finds the exclusions without a search.
        if (next != excluded.end() && *next == k) {
          ++next;
          continue;
        }
        const double radius_sum = s.radius[at(i)] + s.radius[at(k)];
        g += born_terms::still(squaredDistance(c, i, k), radius_sum * radius_sum, p4, p5, s.volume[at(k)]).value;
      }
      s.born_radius[at(i)] = kStillElectric / g;
    }
  });
}

void hctRadii(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  const std::vector<double> radius = offsetRadii(e);
  forBornRows(e, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      const double ri = radius[at(i)];
      // Starts from the bare atom's 1/ri; partner terms are zero or negative, so they lower the
      // sum and enlarge the radius. With ri = 1.5 and partner terms of -0.1667 in total, the sum
      // is 0.5 and the radius 2.0.
      double sum = 1.0 / ri;
      for (int k = 1; k <= c.count; ++k) {
        if (k == i) continue;
        sum += born_terms::hct(std::sqrt(squaredDistance(c, i, k)), ri, radius[at(k)] * s.descreen_scale[at(k)]).value;
      }
      s.born_radius[at(i)] = born_terms::hctRadius(sum, ri);
    }
  });
}

void aceRadii(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const AtomCoordinates& c = e.atom_coordinates;
  const PerAtom<int>& cls = e.atom_identities.atom_class;
  double volume = 0.0;
  for (int i = 1; i <= c.count; ++i) volume += s.volume[at(i)];
  // Worked out once before the rows start and only read by them.
  const double mu = born_terms::aceMu(volume);
  forBornRows(e, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      const auto ci = at(cls[at(i)]);
      // Takes the plain radius, without the Born offset that HCT and ONION apply. The atom's own
      // part is in this starting value, so the loop leaves out k = i.
      double sum = 1.0 / s.radius[at(i)] + 2.0 * s.ace_prefactor[ci][ci];
      for (int k = 1; k <= c.count; ++k) {
        if (k == i) continue;
        const auto ck = at(cls[at(k)]);
        sum += born_terms::ace(squaredDistance(c, i, k), s.ace_prefactor[ci][ck], s.ace_width[ci][ck],
                               s.ace_radius[ci][ck], s.volume[at(k)])
                   .value;
      }
      s.born_radius[at(i)] = born_terms::aceRadius(sum, mu);
    }
  });
}

void writeRadii(Engine& e) {
  const int unit = e.io_units.output;
  e.files.write(unit, "");
  e.files.write(unit, " Born Radii for Individual Atoms :");
  e.files.write(unit, "");
  const int n = e.atom_coordinates.count;
  for (int first = 1; first <= n; first += kRadiiPerRecord) {
    Record record;
    record.x(1);
    // The last record may be short: 12 atoms give records of 5, 5 and 2.
    for (int i = first; i <= n && i < first + kRadiiPerRecord; ++i) {
      record.i(i, 7).f(e.solvation_arrays.born_radius[at(i)], 8, 3);
    }
    e.files.write(unit, record.str());
  }
}

}  // namespace

BornModel bornModel(const SolvationArrays& s) {
  const std::string_view model = s.model.trimmed();
  if (model == "ONION") return BornModel::onion;
  if (model == "STILL") return BornModel::still;
  if (model == "HCT") return BornModel::hct;
  if (model == "ACE") return BornModel::ace;
  return BornModel::none;
}

void born(Engine& e) {
  switch (bornModel(e.solvation_arrays)) {
    case BornModel::onion: onionRadii(e); break;
    case BornModel::still: stillRadii(e); break;
    case BornModel::hct: hctRadii(e); break;
    case BornModel::ace: aceRadii(e); break;
    // Returns instead of breaking, so the debug listing does not print radii that were not
    // computed here.
    case BornModel::none: return;
  }
  if (e.output_switches.debug != 0) writeRadii(e);
}

}  // namespace vlt::engine
