/*
 * Turns the SOLVATE key lines into a solvent model and fills that model's per-atom and per-class
 * parameters. ksolv reads the model, then assigns radii and surface coefficients, then runs the
 * extra steps of STILL or ACE. Order matters in those steps: STILL derives volumes from the radii
 * and self terms from the volumes, and ACE sets its own radii and volumes before it builds its
 * class tables. Values are chosen by element, mass and bonded neighbours, so the connectivity
 * lists must be ready; the STILL self terms also read the coordinates.
 */
#include "engine/setup/solvation_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <string_view>

#include "engine/setup/connectivity.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/text_scanners.h"
#include "engine/setup/valence_parameters.h"

namespace vlt::engine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBornOffset = -0.09;
constexpr std::array<double, 5> kStillConstants = {0.073, 0.921, 6.211, 15.236, 1.254};
constexpr double kStillElectric = -166.02691;  // half the charge unit, kcal Angstrom/mol
constexpr double kBondStretch = 1.01;          // bonded spheres sit slightly apart
constexpr double kAceRadiusScale = 0.6681679418714731;

using ModelWord = FixedText<kKeywordLength>;

int elementOf(const Engine& e, int atom) { return e.atom_identities.atomic_number[static_cast<std::size_t>(atom)]; }
int neighbourCount(const Engine& e, int atom) { return static_cast<int>(bondedNeighbours(e, atom).size()); }
// Atom numbers start at 1, so 0 can stand for an atom without bonds.
int firstNeighbour(const Engine& e, int atom) {
  const auto neighbours = bondedNeighbours(e, atom);
  return neighbours.empty() ? 0 : neighbours.front();
}
bool isModel(const Engine& e, std::string_view model) { return e.solvation_arrays.model == FixedText<5>(model); }

// The word is upper-cased and blank-padded, so key words match in either case. When getword finds
// no word, the result is blank and next stays put.
ModelWord nextWord(std::string_view line, int& next) {
  ModelWord word;
  getword(line, word.chars, next);
  upcase(word.chars);
  return word;
}

bool isBornModel(const ModelWord& word) {
  return word == ModelWord("ONION") || word == ModelWord("STILL") || word == ModelWord("HCT") ||
         word == ModelWord("ACE");
}

// Sets the switches and the model anew, so the last SOLVATE line wins. ASP stands unless a known
// word follows: GBSA alone gives STILL, GBSA HCT gives HCT, and a bare HCT does the same.
void readSolvateLine(Engine& e, const FixedText<kKeyLineLength>& line, const KeywordLine& keyword) {
  PotentialSwitches& on = e.potential_switches;
  FixedText<5>& model = e.solvation_arrays.model;
  on.solvation = 1;
  on.born = 0;
  model.assign("ASP");
  int next = keyword.next;
  const ModelWord word = nextWord(line.view(), next);
  if (word == ModelWord("SASA")) {
    model.assign("SASA");
  } else if (word == ModelWord("GBSA")) {
    on.born = 1;
    model.assign("STILL");
    const ModelWord variant = nextWord(line.view(), next);
    if (isBornModel(variant)) model.assign(variant.trimmed());
  } else if (isBornModel(word)) {
    on.born = 1;
    model.assign(word.trimmed());
  }
}

void readModel(Engine& e) {
  e.potential_switches.solvation = 0;
  e.potential_switches.born = 0;
  // A model still blank after the loop tells ksolv that there was no SOLVATE line.
  e.solvation_arrays.model.clear();
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const auto& line = e.key_lines.lines[static_cast<std::size_t>(k)];
    const KeywordLine keyword(line);
    if (keyword.is("SOLVATE ")) readSolvateLine(e, line, keyword);
  }
}

double descreenScale(int element) {
  switch (element) {
    case 1: return 0.85;
    case 6: return 0.72;
    case 7: return 0.79;
    case 8: return 0.85;
    case 9: return 0.88;
    case 15: return 0.86;
    case 16: return 0.96;
    case 26: return 0.88;
    default: return 0.8;
  }
}

double surfaceCoefficient(const Engine& e) {
  if (isModel(e, "ONION")) return 0.0072;
  if (isModel(e, "STILL")) return 0.0049;
  if (isModel(e, "HCT")) return 0.0054;
  if (isModel(e, "ACE")) return 0.003;
  return 0.0;
}

// The radius follows the atom the hydrogen is bonded to; a hydrogen without a partner gets the
// same 1.25 as one on carbon.
double hydrogenBornRadius(const Engine& e, int atom) {
  const int partner = firstNeighbour(e, atom);
  if (partner == 0) return 1.25;
  switch (elementOf(e, partner)) {
    case 7: return 1.15;
    case 8: return 1.05;
    default: return 1.25;
  }
}

// The neighbour count stands in for the bonding state: carbon takes 1.875 with three neighbours,
// 1.825 with two and 1.9 otherwise. An element not listed gets 0.0, which stillVolume treats as
// having no sphere.
double bornRadius(const Engine& e, int atom) {
  const int neighbours = neighbourCount(e, atom);
  switch (elementOf(e, atom)) {
    case 1: return hydrogenBornRadius(e, atom);
    case 3: return 1.432;
    case 6: return neighbours == 3 ? 1.875 : neighbours == 2 ? 1.825 : 1.9;
    case 7: return neighbours == 4 ? 1.625 : neighbours == 1 ? 1.6 : 1.7063;
    case 8: return neighbours == 1 ? 1.48 : 1.535;
    case 9: return 1.47;
    case 10: return 1.39;
    case 11: return 1.992;
    case 12:
    case 18: return 1.7;
    case 14: return 1.8;
    case 15: return 1.87;
    case 16: return 1.775;
    case 17: return 1.735;
    case 19: return 2.123;
    case 20: return 1.817;
    case 35: return 1.9;
    case 36: return 1.812;
    case 37: return 2.26;
    case 53: return 2.1;
    case 54: return 1.967;
    case 55: return 2.507;
    case 56: return 2.188;
    default: return 0.0;
  }
}

double sphereVolume(double radius) { return 4.0 * kPi / 3.0 * radius * radius * radius; }
double distance(const Engine& e, int a, int b) {
  const AtomCoordinates& c = e.atom_coordinates;
  const auto i = static_cast<std::size_t>(a);
  const auto k = static_cast<std::size_t>(b);
  return std::hypot(c.x[k] - c.x[i], c.y[k] - c.y[i], c.z[k] - c.z[i]);
}

// The sphere of an atom less the caps its bonded neighbours cut off, with
// the bonds at their ideal lengths. A bond without a length, or an atom
// without a sphere, cuts nothing: the cap height would divide by zero.
double stillVolume(const Engine& e, int atom) {
  const SolvationArrays& s = e.solvation_arrays;
  const double r = s.radius[static_cast<std::size_t>(atom)];
  double volume = sphereVolume(r);
  if (r == 0.0) return volume;
  const auto neighbours = bondedNeighbours(e, atom);
  // This list must run in the same order as the neighbour list, since one slot picks both the bond
  // length and the neighbour's radius.
  const auto& bonds = e.bond_list.of_atom[static_cast<std::size_t>(atom)];
  for (std::size_t slot = 0; slot < neighbours.size(); ++slot) {
    const double d = kBondStretch * e.bond_list.ideal_length[static_cast<std::size_t>(bonds[slot])];
    if (d == 0.0) continue;
    const double rk = s.radius[static_cast<std::size_t>(neighbours[slot])];
    // h is the height of the cap beyond the plane where the two spheres meet. Two atoms of radius
    // 1.9 with an ideal bond of 1.5 give d = 1.515 and h = 1.9 - 0.7575 = 1.1425, so the cap takes
    // about 6.23 from a sphere of about 28.73.
    const double h = r * (1.0 + (rk * rk - r * r - d * d) / (2.0 * r * d));
    volume -= kPi / 3.0 * h * h * (3.0 * r - h);
  }
  return volume;
}

// Sum of V(k) / r^4 over partners; a partner at the atom's own place is
// skipped rather than divided by.
double descreening(const Engine& e, int atom, std::span<const int> partners) {
  double sum = 0.0;
  for (int k : partners) {
    const double r = distance(e, atom, k);
    if (r == 0.0) continue;
    // The fourth power lets near partners dominate: a volume at distance 1.5 counts 16 times as
    // much as the same volume at 3.
    sum += e.solvation_arrays.volume[static_cast<std::size_t>(k)] / (r * r * r * r);
  }
  return sum;
}

void assignStill(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const auto& p = s.still_constants;
  const int n = e.atom_coordinates.count;
  // Volumes come first for the whole structure, since an atom's self term reads the volumes of its
  // partners.
  for (int i = 1; i <= n; ++i) s.volume[static_cast<std::size_t>(i)] = stillVolume(e, i);
  for (int i = 1; i <= n; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    // The first term is the atom alone; the bonded and 1-3 partners then add their sums. For a
    // radius of 1.9 the divisor is 1.9 - 0.09 + 0.073 = 1.883, which gives about -88.17 before the
    // two sums.
    s.polarization_self_term[slot] = kStillElectric / (s.radius[slot] + s.born_offset + p[0]) +
                                     p[1] * descreening(e, i, bondedNeighbours(e, i)) +
                                     p[2] * descreening(e, i, partners13(e, i));
  }
}

// An oxygen with a single bond, as in a carbonyl or carboxylate group. The carbon, nitrogen and
// oxygen rules below use it to recognise such groups.
bool terminalOxygen(const Engine& e, int atom) { return elementOf(e, atom) == 8 && neighbourCount(e, atom) == 1; }

bool anyOf(std::span<const int> atoms, auto&& test) { return std::any_of(atoms.begin(), atoms.end(), test); }

bool nextToTerminalOxygen(const Engine& e, int atom) {
  return anyOf(bondedNeighbours(e, atom), [&](int k) { return terminalOxygen(e, k); });
}

struct AceSphere {
  double radius = 0.0;
  double volume = 0.0;
};

// Hydrogen on carbon has a radius but no volume, so it takes part in the class tables but never
// supplies an ace_radius entry as partner.
AceSphere aceHydrogen(const Engine& e, int atom) {
  const int partner = firstNeighbour(e, atom);
  if (partner != 0 && elementOf(e, partner) == 6) return {1.468, 0.0};
  if (partner != 0 && elementOf(e, partner) == 7 && neighbourCount(e, partner) == 4) return {0.6, 0.529};
  return {0.8, 0.31};
}

AceSphere aceCarbon(const Engine& e, int atom) {
  // The rounded mass picks out carbons that carry their hydrogens in their own mass: 14.027 rounds
  // to 14 and gives 2.235 and 35.356. A plain carbon of 12.011 reaches the default, where a
  // terminal oxygen next to it decides.
  switch (std::lround(e.atom_identities.mass[static_cast<std::size_t>(atom)])) {
    case 15: return {2.165, 40.947};
    case 14: return {2.235, 35.356};
    case 13: return neighbourCount(e, atom) == 2 ? AceSphere{2.1, 18.583} : AceSphere{2.365, 12.257};
    default: return nextToTerminalOxygen(e, atom) ? AceSphere{2.1, 12.403} : AceSphere{2.49, 0.0};
  }
}

double aceNitrogenVolume(const Engine& e, int atom) {
  const auto neighbours = bondedNeighbours(e, atom);
  // Tested before the amide rule, so a nitrogen with four bonds gets this volume whatever its
  // neighbours are.
  if (neighbours.size() == 4) return 15.521;
  const auto hydrogens = std::count_if(neighbours.begin(), neighbours.end(), [&](int k) { return elementOf(e, k) == 1; });
  // Amide here means bonded to a carbon that itself holds a terminal oxygen. With one hydrogen
  // such a nitrogen gets 1.708; without that carbon it gets 17.16.
  const bool amide = anyOf(neighbours, [&](int k) { return elementOf(e, k) == 6 && nextToTerminalOxygen(e, k); });
  if (amide) {
    switch (hydrogens) {
      case 0: return 0.0;
      case 1: return 1.708;
      case 2: return 18.677;
      default: return 17.16;
    }
  }
  return hydrogens == 2 ? 19.336 : 17.16;
}

double aceOxygenVolume(const Engine& e, int atom) {
  const auto neighbours = bondedNeighbours(e, atom);
  if (neighbours.size() == 1) {
    // The partner has no other bond, so the two atoms form a diatomic molecule.
    if (neighbourCount(e, neighbours[0]) == 1) return 20.545;
    // Another terminal oxygen two bonds away marks a carboxylate-like group.
    if (anyOf(partners13(e, atom), [&](int k) { return terminalOxygen(e, k); })) return 16.404;
    return 14.435;
  }
  if (neighbours.size() == 2) {
    const bool water = elementOf(e, neighbours[0]) == 1 && elementOf(e, neighbours[1]) == 1;
    return water ? 29.7 : 21.427;
  }
  // Reached with no neighbours or with three or more.
  return 17.16;
}

AceSphere aceSphere(const Engine& e, int atom) {
  switch (elementOf(e, atom)) {
    case 1: return aceHydrogen(e, atom);
    case 6: return aceCarbon(e, atom);
    case 7: return {1.6, aceNitrogenVolume(e, atom)};
    case 8: return {1.6, aceOxygenVolume(e, atom)};
    case 16: return {1.89, 15.196};
    case 26: return {0.65, 0.411};
    // The zero radius keeps atoms of other elements out of the class tables.
    default: return {};
  }
}

struct AcePair {
  double prefactor = 0.0;
  double width = 0.0;
};

// Both radii must be non-zero. The result depends on which atom comes first, so the class tables
// are not symmetric.
AcePair acePair(double ri, double rk, double vk, bool self) {
  // The floor of 1.2 makes s the square of the larger of ri and 1.2 rk. With ri = 2.1 and rk =
  // 1.6, q is 1.3125, s is 4.41 and t is pi / 2; swapped, q is 1.2, s is 6.3504 and t is about
  // 3.897.
  const double q = std::max(ri / rk, 1.2);
  const double s = q * q * rk * rk;
  const double t = kPi * s / (2.0 * ri * ri);
  const double w = t / std::sqrt(2.0 * t + 1.0);
  const double u = 2.0 / (t + 1.0) - 1.0 / (2.0 * t + 1.0);
  const double a = std::atan(w);
  // The self form does not use vk, so an atom without volume still gets a prefactor with itself,
  // while as partner of another atom it gives 0.
  const double prefactor =
      self ? 4.0 / (3.0 * kPi) * (w - a) / (q * q * q * q * ri) : (w - a) * vk / (kPi * kPi * s * s);
  return {prefactor, 3.0 * s * (w - a) / ((3.0 + u) * w - 4.0 * a)};
}

// Divides by vk, so the caller must pass a partner whose volume is not zero.
double aceRadius(double ri, double vk, const AcePair& pair) {
  return kAceRadiusScale * ri /
         (1.0 - pair.prefactor * 2.0 * std::pow(kPi, 1.5) * std::pow(pair.width, 1.5) * ri / vk);
}

// Every ordered atom pair writes its class pair's entries, so the last
// atom pair in atom order decides: the last atom of each class that takes
// part. An atom without a sphere takes no part (its radius would divide by
// zero), and a partner without volume writes no radius entry.
struct ClassMembers {
  std::array<int, kMaxClasses + 1> last{};
  std::array<int, kMaxClasses + 1> last_with_volume{};
};

ClassMembers aceMembers(const Engine& e) {
  const SolvationArrays& s = e.solvation_arrays;
  ClassMembers members;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (s.radius[slot] == 0.0) continue;
    const auto c = static_cast<std::size_t>(e.atom_identities.atom_class[slot]);
    // Atoms run in ascending order, so a later one replaces an earlier one; 0 remains for a class
    // with no atom taking part.
    members.last[c] = i;
    if (s.volume[slot] != 0.0) members.last_with_volume[c] = i;
  }
  return members;
}

void fillAceTables(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const ClassMembers members = aceMembers(e);
  const auto at = [](int atom) { return static_cast<std::size_t>(atom); };
  for (std::size_t ci = 0; ci <= kMaxClasses; ++ci) {
    const int i = members.last[ci];
    if (i == 0) continue;
    const double ri = s.radius[at(i)];
    for (std::size_t ck = 0; ck <= kMaxClasses; ++ck) {
      const int k = members.last[ck];
      if (k == 0) continue;
      // k == i can hold only on the diagonal, since an atom has one class. With atoms 5 and 9 in
      // one class, atom 9 stands for both and takes the self form.
      const AcePair pair = acePair(ri, s.radius[at(k)], s.volume[at(k)], k == i);
      s.ace_prefactor[ci][ck] = pair.prefactor;
      s.ace_width[ci][ck] = pair.width;
      // The last partner with volume can be an earlier atom than k, so the pair is worked out
      // again from that atom's radius and volume.
      const int kv = members.last_with_volume[ck];
      if (kv == 0) continue;
      const double vk = s.volume[at(kv)];
      s.ace_radius[ci][ck] = aceRadius(ri, vk, acePair(ri, s.radius[at(kv)], vk, kv == i));
    }
  }
}

void assignAce(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const AceSphere sphere = aceSphere(e, i);
    s.radius[static_cast<std::size_t>(i)] = sphere.radius;
    s.volume[static_cast<std::size_t>(i)] = sphere.volume;
  }
  // Must follow the loop, because the tables take their radii and volumes from the finished
  // spheres.
  fillAceTables(e);
}

void assignAtoms(Engine& e) {
  SolvationArrays& s = e.solvation_arrays;
  const int n = e.atom_coordinates.count;
  const bool hct = isModel(e, "HCT");
  const double coefficient = surfaceCoefficient(e);
  const bool area_only = e.potential_switches.born == 0;
  // ACE is left out because assignAce sets its radii afterwards.
  const bool born_radii = !area_only && !isModel(e, "ACE");
  for (int i = 1; i <= n; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (hct) s.descreen_scale[slot] = descreenScale(elementOf(e, i));
    s.surface_coefficient[slot] = coefficient;
    if (born_radii) s.radius[slot] = bornRadius(e, i);
    // Nothing evaluates the area-only models, so their radii stay empty.
    if (area_only) s.radius[slot] = 0.0;
  }
}

}  // namespace

void ksolv(Engine& e) {
  readModel(e);
  if (e.solvation_arrays.model == FixedText<5>{}) return;
  SolvationArrays& s = e.solvation_arrays;
  // Must precede assignStill, which adds the offset to the radius in the self term.
  if (e.potential_switches.born != 0) s.born_offset = kBornOffset;
  const bool still = isModel(e, "STILL");
  if (still) {
    s.still_constants = kStillConstants;
    // stillVolume needs the ideal bond lengths, so kbond runs here when the bond term is off.
    if (e.potential_switches.bond == 0) kbond(e);
  }
  assignAtoms(e);
  if (still) assignStill(e);
  if (isModel(e, "ACE")) assignAce(e);
}

}  // namespace vlt::engine
