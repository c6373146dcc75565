/*
 * Builds the class-by-class van der Waals tables and two volume-independent pressure corrections
 * from the force field's values and the key lines. Key lines first overwrite the per-class values,
 * which are then brought to one convention in place, combined pair by pair, and overridden where a
 * specific pair was given. The site list is taken from the class radii after the overrides, since
 * these can turn a class into a site. The corrections come last because they read the finished
 * pair tables and the current taper. State passes between the steps through the engine's tables,
 * so their order matters.
 */
#include "engine/dynamics/vdw_parameters.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/dynamics/tapers.h"
#include "engine/setup/class_keys.h"
#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/parameter_assignment.h"
#include "engine/setup/record_format.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

// The minimum of a Lennard-Jones curve lies at 2^(1/6) sigma, so this factor turns a sigma into a
// minimum-energy distance.
constexpr double kSixthRootOfTwo = 1.122462048309373;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kEightPi = 25.132741228718345;
// Gives a class named only in a pair override a radius, so its atoms count
// as van der Waals sites.
constexpr double kPairOnlyRadius = 0.001;
// Simpson's rule needs an even count, and the step in integrateOverTaper holds its reciprocal, so
// both must change together.
constexpr int kSimpsonIntervals = 800;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

void writeLog(Engine& e, const std::string& record) { e.files.write(e.io_units.output, record); }

void reportClassLimit(Engine& e) {
  reportAndAbort(e, Record().a(" KVDW  --  Only Atom Classes through").i(kMaxClasses, 4).a(" are Allowed").str());
}

// A class number from the key text is used as a table index only within
// 1..kMaxClasses; anything else is refused and stops the run after set-up.
bool acceptClasses(Engine& e, std::initializer_list<int> classes) {
  // Zero and negative numbers are refused here as well, so a pair line with class 0 is reported,
  // while a VDW line with class 0 is passed over by acceptVdwClass.
  for (int c : classes) {
    if (c < 1 || c > kMaxClasses) {
      reportClassLimit(e);
      return false;
    }
  }
  return true;
}

// VDW and VDW14 lines: a class of 0 or below is no record, one above the
// limit is refused.
bool acceptVdwClass(Engine& e, int number) {
  if (number <= 0) return false;
  return acceptClasses(e, {number});
}

void readVdwLines(Engine& e) {
  Heading heading(" Additional van der Waals Parameters :",
                  Record().x(6).a("Class").x(6).a("Radius").x(5).a("Epsilon").x(4).a("Reduction").str());
  ForcefieldTables& t = e.forcefield_tables;
  forEachRecord(e, {"VDW "}, [&](const KeywordLine& line) {
    int number = 0;
    double radius = 0.0, depth = 0.0, reduction = 0.0;
    FreeFormat(line.rest).readAll(number, radius, depth, reduction);
    if (!acceptVdwClass(e, number)) return;
    heading.writeOnce(e);
    const std::size_t c = at(number);
    // A depth or reduction of zero means keep the table's value, so a line can change the radius
    // alone. The radius has no such fallback and is stored as read, zero included.
    if (depth == 0.0) depth = t.vdw_depth[c];
    if (reduction == 0.0) reduction = t.vdw_reduction[c];
    t.vdw_radius[c] = radius;
    t.vdw_depth[c] = depth;
    t.vdw_reduction[c] = reduction;
    // Taken after the fallback, so the flag is 1 only when both the line and the table gave no
    // depth.
    e.vdw_pair_tables.zero_depth[c] = depth == 0.0 ? 1 : 0;
    writeLog(e, Record().x(4).i(number, 6).x(1).f(radius, 12, 4).f(depth, 12, 4).f(reduction, 11, 3).str());
  });
}

void readVdw14Lines(Engine& e) {
  Heading heading(" Additional 1-4 van der Waals Parameters :",
                  Record().x(6).a("Class").x(6).a("Radius").x(5).a("Epsilon").str());
  ForcefieldTables& t = e.forcefield_tables;
  forEachRecord(e, {"VDW14 "}, [&](const KeywordLine& line) {
    int number = 0;
    double radius = 0.0, depth = 0.0;
    FreeFormat(line.rest).readAll(number, radius, depth);
    if (!acceptVdwClass(e, number)) return;
    heading.writeOnce(e);
    const std::size_t c = at(number);
    // The fallback is the 1-4 depth, not the ordinary one; if that is zero too, convertClasses
    // later copies the ordinary depth.
    if (depth == 0.0) depth = t.vdw_depth14[c];
    t.vdw_radius14[c] = radius;
    t.vdw_depth14[c] = depth;
    writeLog(e, Record().x(4).i(number, 6).x(1).f(radius, 12, 4).f(depth, 12, 4).str());
  });
}

template <typename Value>
bool readPresent(FreeFormat& input, Value& value) {
  // Presence is tested before reading so that a missing field is told apart from a written zero,
  // which is a valid value in a pair line.
  return input.present() && input.read(value);
}

// Two classes, a radius and a well depth; false unless all four are there.
bool readPairValues(std::string_view rest, int& a, int& b, RadiusDepth& values) {
  FreeFormat input(rest);
  return readPresent(input, a) && readPresent(input, b) && readPresent(input, values.radius) &&
         readPresent(input, values.depth);
}

struct PairKind {
  std::string_view keyword;
  std::string_view title;
  std::string_view too_many;
};

void readPairLines(Engine& e, const PairKind& kind, PairTable& table) {
  Heading heading(kind.title, Record().x(6).a("Classes").x(5).a("Radii Sum").x(3).a("Epsilon").str());
  forEachRecord(e, {kind.keyword}, [&](const KeywordLine& line) {
    int a = 0, b = 0;
    RadiusDepth values;
    if (!readPairValues(line.rest, a, b, values)) return;
    if (!acceptClasses(e, {a, b})) return;
    heading.writeOnce(e);
    writeLog(e, Record().x(3).i(a, 4).i(b, 4).x(2).f(values.radius, 12, 4).f(values.depth, 12, 4).str());
    // The values are kept as written; the sigma conversion and the sign of the depth are dealt
    // with in applyPairOverrides, once the class tables exist.
    storeParameter(e, table, pairKey(a, b), values, kind.too_many);
  });
}

using PerClass = std::array<double, kMaxClasses + 1>;

// Square roots of the converted class values, taken once per class so that the combining rules
// need no root for each pair.
struct ClassRoots {
  PerClass radius{};
  PerClass depth{};
  PerClass radius14{};
  PerClass depth14{};
};

bool radiiAreSigma(const VdwSettings& v) { return v.radius_type == FixedText<5>("SIGMA"); }

// After this every class radius is half the like-pair minimum-energy
// distance and every well depth is positive, whatever convention the force
// field was written in.
ClassRoots convertClasses(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  const bool sigma = radiiAreSigma(e.vdw_settings);
  const bool diameter = e.vdw_settings.radius_size == FixedText<8>("DIAMETER");
  ClassRoots roots;
  for (std::size_t c = 1; c <= kMaxClasses; ++c) {
    // A 1-4 value of zero takes the ordinary one. This must come before the scaling below: the
    // copied radius then goes through the same conversion once, where a later copy would be scaled
    // twice.
    if (t.vdw_radius14[c] == 0.0) t.vdw_radius14[c] = t.vdw_radius[c];
    if (t.vdw_depth14[c] == 0.0) t.vdw_depth14[c] = t.vdw_depth[c];
    if (sigma) {
      t.vdw_radius[c] *= kSixthRootOfTwo;
      t.vdw_radius14[c] *= kSixthRootOfTwo;
    }
    // Independent of the sigma step, so both can apply: a sigma diameter of 3.0 becomes 3.367 and
    // then a radius of 1.684.
    if (diameter) {
      t.vdw_radius[c] *= 0.5;
      t.vdw_radius14[c] *= 0.5;
    }
    // The sign is dropped before the roots are taken, since the root of a negative depth would be
    // NaN and spread through the combined tables.
    t.vdw_depth[c] = std::abs(t.vdw_depth[c]);
    t.vdw_depth14[c] = std::abs(t.vdw_depth14[c]);
    roots.radius[c] = std::sqrt(t.vdw_radius[c]);
    roots.depth[c] = std::sqrt(t.vdw_depth[c]);
    roots.radius14[c] = std::sqrt(t.vdw_radius14[c]);
    roots.depth14[c] = std::sqrt(t.vdw_depth14[c]);
  }
  return roots;
}

// A rule gets a class value together with its root, so that all rules share one signature and each
// uses the half it needs.
struct ClassValue {
  double value;
  double root;
};
using Rule = double (*)(ClassValue, ClassValue);

// The result is a full pair distance made from two half distances, hence the factors of 2. For
// radii 1 and 4 the geometric rule gives 2 * 1 * 2 = 4, the cubic mean 2 * 65 / 17 = 7.65, and the
// plain sum 5. A word that matches neither name gets the sum.
Rule radiusRule(const FixedText<10>& word) {
  if (word == FixedText<10>("GEOMETRIC")) return [](ClassValue a, ClassValue b) { return 2.0 * a.root * b.root; };
  if (word == FixedText<10>("CUBIC-MEAN")) {
    return [](ClassValue a, ClassValue b) {
      return 2.0 * (a.value * a.value * a.value + b.value * b.value * b.value) /
             (a.value * a.value + b.value * b.value);
    };
  }
  return [](ClassValue a, ClassValue b) { return a.value + b.value; };
}

// Unlike the radius rule, an unmatched word here means the geometric mean. For depths 0.04 and
// 0.16, with roots 0.2 and 0.4, the arithmetic rule gives 0.10, the harmonic 0.064, HHG 0.0256 /
// 0.36 = 0.071 and the geometric 0.08.
Rule depthRule(const FixedText<10>& word) {
  if (word == FixedText<10>("ARITHMETIC")) return [](ClassValue a, ClassValue b) { return 0.5 * (a.value + b.value); };
  if (word == FixedText<10>("HARMONIC")) {
    return [](ClassValue a, ClassValue b) { return 2.0 * a.value * b.value / (a.value + b.value); };
  }
  if (word == FixedText<10>("HHG")) {
    return [](ClassValue a, ClassValue b) {
      const double sum = a.root + b.root;
      return 4.0 * a.value * b.value / (sum * sum);
    };
  }
  return [](ClassValue a, ClassValue b) { return a.root * b.root; };
}

// Two classes without a value combine to 0.0 under every rule.
void combine(PerClassPair<double>& table, const PerClass& values, const PerClass& roots, Rule rule) {
  for (std::size_t i = 1; i <= kMaxClasses; ++i) {
    for (std::size_t k = i; k <= kMaxClasses; ++k) {
      // The cubic-mean, harmonic and HHG rules would divide zero by zero here and store NaN.
      const bool none = values[i] == 0.0 && values[k] == 0.0;
      const double combined = none ? 0.0 : rule({values[i], roots[i]}, {values[k], roots[k]});
      // Only k >= i is worked out; both halves are written so that a lookup may give the two
      // classes in either order.
      table[i][k] = combined;
      table[k][i] = combined;
    }
  }
}

void combineClasses(Engine& e, const ClassRoots& roots) {
  const ForcefieldTables& t = e.forcefield_tables;
  VdwPairTables& p = e.vdw_pair_tables;
  const Rule radius = radiusRule(e.vdw_settings.radius_rule);
  const Rule depth = depthRule(e.vdw_settings.epsilon_rule);
  // The 1-4 tables use the same two rules as the ordinary ones and differ only in the class values
  // they start from.
  combine(p.radius, t.vdw_radius, roots.radius, radius);
  combine(p.depth, t.vdw_depth, roots.depth, depth);
  combine(p.radius14, t.vdw_radius14, roots.radius14, radius);
  combine(p.depth14, t.vdw_depth14, roots.depth14, depth);
}

void setPair(PerClassPair<double>& table, std::size_t a, std::size_t b, double value) {
  table[a][b] = value;
  table[b][a] = value;
}

// Pair radii are minimum-energy distances already: only the sigma
// conversion applies to them.
void applyPairOverrides(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  VdwPairTables& p = e.vdw_pair_tables;
  const bool sigma = radiiAreSigma(e.vdw_settings);
  const int length = t.vdwpr.length();
  for (int n = 1; n <= length; ++n) {
    auto& entry = t.vdwpr.entry(n);
    const std::string_view key = entry.key.view();
    // The key is two class numbers in text, each kClassKeyWidth characters wide, as pairKey wrote
    // them.
    const std::size_t a = at(number(e, key.substr(0, kClassKeyWidth)));
    const std::size_t b = at(number(e, key.substr(kClassKeyWidth, kClassKeyWidth)));
    // Done after combineClasses on purpose: the tiny radius makes collectSites list the atoms, yet
    // it never enters the combined radii with other classes.
    if (t.vdw_radius[a] == 0.0) t.vdw_radius[a] = kPairOnlyRadius;
    if (t.vdw_radius[b] == 0.0) t.vdw_radius[b] = kPairOnlyRadius;
    // The stored entry itself is scaled, as the class values were in convertClasses, so the
    // conversion must run once over a given set of values.
    if (sigma) entry.values.radius *= kSixthRootOfTwo;
    const double depth = std::abs(entry.values.depth);
    setPair(p.radius, a, b, entry.values.radius);
    // A specific pair also replaces the 1-4 value, so it wins over radii and depths from VDW14
    // lines.
    setPair(p.radius14, a, b, entry.values.radius);
    setPair(p.depth, a, b, depth);
    setPair(p.depth14, a, b, depth);
  }
}

struct GaussianFit {
  std::string_view type;
  int terms;
  std::array<double, 8> coefficients;  // amplitude and exponent of each term
};

constexpr std::array<GaussianFit, 5> kGaussianFits = {{
    {"LJ-4", 4,
     {846706.7, 19.483929383599527, 2713.651, 9.256482463446396, -9.699172, 2.331323262896601, -0.715442,
      0.8058719618548087}},
    {"LJ-2", 2, {14487.1, 11.404150184702447, -5.55338, 1.5438568576991818}},
    {"MM3-2", 2, {2438.886, 9.342616, -6.197368, 1.564486}},
    {"MM2-2", 2, {3423.562, 9.692821, -6.50376, 1.585344}},
    {"IN-PLACE", 2, {500.0, 6.143, -18.831, 2.209}},
}};

// Copies the named fit into the settings. Both the type and the fit name must match; otherwise the
// term count and coefficients stay as they were.
void setGaussianFit(VdwSettings& v) {
  if (v.vdw_type != FixedText<13>("GAUSSIAN")) return;
  for (const GaussianFit& fit : kGaussianFits) {
    if (v.gauss_type != FixedText<8>(fit.type)) continue;
    v.gaussian_terms = fit.terms;
    // Two numbers per term: LJ-4 copies 8, a two-term fit copies 4 and leaves the later
    // coefficients untouched.
    for (std::size_t k = 0; k < at(2 * fit.terms); ++k) v.gaussian_coefficient[k] = fit.coefficients[k];
    return;
  }
}

void collectSites(Engine& e) {
  VdwPairTables& p = e.vdw_pair_tables;
  p.site_count = 0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int atom_class = e.atom_identities.atom_class[at(i)];
    // The list is filled from index 1, so the count is raised before it is used as the index.
    if (e.forcefield_tables.vdw_radius[at(atom_class)] != 0.0) p.site[at(++p.site_count)] = i;
  }
  // With no site there is nothing for the van der Waals term to do, so its switch is turned off.
  if (p.site_count == 0) e.potential_switches.vdw = 0;
}

// The combined Lennard-Jones values of class c with an atom's class.
struct PairTerms {
  double depth;
  double p6;   // combined radius to the 6th
  double p12;
};

// Expects the finished pair tables: the radius read here is already the combined distance of the
// two classes, overrides included, and needs no further factor.
PairTerms pairWith(const Engine& e, int c, int atom) {
  const std::size_t k = at(e.atom_identities.atom_class[at(atom)]);
  const double radius = e.vdw_pair_tables.radius[at(c)][k];
  const double p6 = std::pow(radius, 6);
  return {e.vdw_pair_tables.depth[at(c)][k], p6, p6 * p6};
}

double massOf(const Engine& e, int atom) { return e.atom_identities.mass[at(atom)]; }

// E = -eps (p12 X12 - 2 X6 p6) and V = -eps (p12 X12 - X6 p6) +
// eps / 12 (p12 Y12 - 2 Y6 p6) with the precomputed integrals X, Y.
struct Sums {
  double energy = 0.0;
  double virial = 0.0;
};

void addPlain(Sums& sums, const PairTerms& pair, const std::array<double, 4>& integrals) {
  // The four integrals must be stored in this order, the two energy integrals before the two
  // virial ones.
  const auto& [x12, x6, y12, y6] = integrals;
  sums.energy -= pair.depth * (pair.p12 * x12 - 2.0 * x6 * pair.p6);
  sums.virial += -pair.depth * (pair.p12 * x12 - x6 * pair.p6) +
                 pair.depth / 12.0 * (pair.p12 * y12 - 2.0 * y6 * pair.p6);
}

// Pairs the chosen class with the atoms, then multiplies by the number of counted atoms, so one
// pass stands in for a double loop. With fast water the pass starts at the first such atom and
// counts those of class c; otherwise it counts atoms heavier than 2.0.
void longRangeCorrection(Engine& e) {
  CutoffSettings& s = e.cutoff_settings;
  const int c = s.long_range_integer;
  if (!acceptClasses(e, {c})) return;
  const MutationRanges& m = e.mutation_ranges;
  const bool fast_water = m.fast_water != 0;
  int count = 0;
  Sums sums;
  for (int i = fast_water ? m.fast_water_first : 1; i <= e.atom_coordinates.count; ++i) {
    const bool counted = fast_water ? e.atom_identities.atom_class[at(i)] == c : massOf(e, i) > 2.0;
    if (counted) ++count;
    // Outside the test on purpose: an atom that is not counted still adds its pair with class c to
    // the sum.
    addPlain(sums, pairWith(e, c, i), s.long_range_integrals);
  }
  // Stored without the volume, which changes as the piston moves; the integrator divides by the
  // current volume at each step.
  s.long_range_energy_correction = kTwoPi * count * sums.energy;
  s.long_range_virial_correction = kEightPi * count * sums.virial;
}

// A mutated atom's pair with class c is the soft-core form of the mutating
// non-bonded term, 4 eps L^4 (A^2 - A) with its van der Waals coupling L,
// weighted as the plain pairs are: the energy by -1 times the integral, the
// virial by 1/12 of the r^3 d/dr integral. At L = 1 this is the plain pair.
void addMutated(const Engine& e, Sums& sums, const PairTerms& pair, int region) {
  if (pair.p6 == 0.0) return;  // no radius: no Lennard-Jones pair, and 2 / p6 would be infinite
  // Regions 1 and 2 use coupling entries 3 and 4; entries are numbered from 1, hence the - 1 in
  // the lookup.
  const int entry = region + 2;
  const double lambda = e.free_energy_state.coupling[at(entry - 1)];
  const double weight = lambda * lambda * lambda * lambda * 4.0 * pair.depth;
  // With the soft-core term at 0, A = p6 / (2 r^6), so 4 (A^2 - A) becomes p12 / r^12 - 2 p6 /
  // r^6, the plain pair's form.
  const double f = 2.0 / pair.p6;
  sums.energy -= weight * vdw_taper_energy_integral(e, entry, f);
  sums.virial += weight / 12.0 * vdw_taper_virial_integral(e, entry, f);
}

// Like the long-range sum, but light atoms are left out of both the count and the sum. The count
// covers the whole system, while the sum stops before the first fast-water atom.
void antiTaperCorrection(Engine& e) {
  CutoffSettings& s = e.cutoff_settings;
  const int c = s.anti_taper_integer;
  if (!acceptClasses(e, {c})) return;
  const MutationRanges& m = e.mutation_ranges;
  const int n = e.atom_coordinates.count;
  const int last = m.fast_water != 0 ? m.fast_water_first - 1 : n;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    if (massOf(e, i) > 1.9) ++count;
  }
  Sums plain;
  Sums mutated;
  for (int i = 1; i <= last; ++i) {
    if (!(massOf(e, i) > 1.9)) continue;
    const PairTerms pair = pairWith(e, c, i);
    // Atoms before the third range take the soft-core form: those inside the first range as region
    // 1, the others as region 2. From the third range on, the precomputed integrals are used.
    if (i < m.first_atom[2]) {
      const bool mutate_in = i >= m.first_atom[0] && i <= m.last_atom[0];
      addMutated(e, mutated, pair, mutate_in ? 1 : 2);
    } else {
      addPlain(plain, pair, s.anti_taper_integrals);
    }
  }
  s.anti_taper_energy_correction = kTwoPi * count * (plain.energy + mutated.energy);
  s.anti_taper_virial_correction = kEightPi * count * (plain.virial + mutated.virial);
}

// Composite Simpson over the taper range of the current kind; the
// integrand gets r, S(r^2) and r dS/dr. The end at the cutoff adds nothing
// (S = 0 there); the taper start is taken untapered and flat.
template <typename Integrand>
double integrateOverTaper(const TaperCoefficients& t, Integrand integrand) {
  const auto& [s0, s1, s2, s3] = t.s;
  // 0.00125 is 1 / 800, the reciprocal of kSimpsonIntervals.
  const double h = (t.off - t.cut) * 0.00125;
  double sum = integrand(t.cut, 1.0, 0.0) * h / 3.0;
  for (int j = 1; j < kSimpsonIntervals; ++j) {
    const double r = t.cut + j * h;
    const double x = r * r;
    // S is a cubic in x = r^2. Differentiating and multiplying by r gives 2 s1 x + 4 s2 x^2 + 6 s3
    // x^3, which the next line evaluates in nested form.
    const double taper = s0 + x * (s1 + x * (s2 + x * s3));
    const double slope = x * (2.0 * s1 + x * (4.0 * s2 + x * 6.0 * s3));
    // Simpson's weights are 1, 4, 2, 4 and so on; the first point was added above, so odd points
    // take 4 and even ones 2.
    sum += integrand(r, taper, slope) * (j % 2 == 1 ? 4.0 : 2.0) * h / 3.0;
  }
  return sum;
}

double softcoreTerm(const Engine& e, int entry) { return e.free_energy_state.softcore_table[7][at(entry - 1)]; }

}  // namespace

double vdw_taper_energy_integral(const Engine& e, int entry, double f) {
  const double g = softcoreTerm(e, entry);
  return integrateOverTaper(e.taper_coefficients, [g, f](double r, double taper, double) {
    const double r2 = r * r;
    const double a = 1.0 / (g + f * r2 * r2 * r2);
    return r2 * taper * (a * a - a);
  });
}

double vdw_taper_virial_integral(const Engine& e, int entry, double f) {
  const double g = softcoreTerm(e, entry);
  return integrateOverTaper(e.taper_coefficients, [g, f](double r, double taper, double slope) {
    const double r2 = r * r;
    const double fr6 = f * r2 * r2 * r2;
    const double a = 1.0 / (g + fr6);
    // From A = 1 / (g + f r^6) follows r dA/dr = -6 f r^6 A^2, so r d(A^2 - A)/dr = 6 f r^6 A^2 (1
    // - 2 A). The product rule adds the taper's slope times A^2 - A.
    return r2 * (6.0 * fr6 * a * a * (1.0 - 2.0 * a) * taper + (a * a - a) * slope);
  });
}

// The four readers run first because the conversion changes the class values in place; a value
// read afterwards would keep the key file's convention.
void kvdw(Engine& e) {
  ForcefieldTables& t = e.forcefield_tables;
  readVdwLines(e);
  readVdw14Lines(e);
  readPairLines(e,
                {"VDWPR ", " Additional van der Waals Parameters for Specific Pairs :",
                 " KVDW  --  Too many Special VDW Pair Parameters"},
                t.vdwpr);
  readPairLines(e,
                {"HBOND ", " Additional van der Waals Hydrogen Bonding Parameters :",
                 " KVDW  --  Too many Hydrogen Bonding Pair Parameters"},
                t.hbond);
  const ClassRoots roots = convertClasses(e);
  combineClasses(e, roots);
  applyPairOverrides(e);
  setGaussianFit(e.vdw_settings);
  collectSites(e);
  // The soft-core integrals in antiTaperCorrection read the engine's current taper, so it has to
  // be selected before the corrections.
  switch_(e, "CHARGE");
  if (e.cutoff_settings.use_long_range != 0) longRangeCorrection(e);
  if (e.cutoff_settings.use_anti_taper != 0) antiTaperCorrection(e);
}

}  // namespace vlt::engine
