// The hydrogen-rotor search: every combination of rotor positions scored
// from the precomputed tables, the lowest kept (all of them for one rotor,
// a best-N list with block pruning for more) and the distinct ones stored as
// the molecule's coordinate sets.

#include "toolkit/molecules/chemistry/hydrogen_rotors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "toolkit/foundation/numerics/best_n_lists.h"
#include "toolkit/foundation/numerics/index_sorts.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/molecules/object/molecule_accessors.h"

namespace vlt::toolkit {

namespace {

// Starting value for the minimum in rotor_zero_bound. Were all the entries higher, the bound would
// come out too low, which prunes less but drops no state wrongly.
constexpr float kPairStart = 10000.0f;

struct TrackedFree {
  void operator()(float* block) const { vq_memory_free(block); }
};
using TrackedFloats = std::unique_ptr<float, TrackedFree>;

// The tables of one search. A state's energy is rest plus rotor_zero_terms: with three rotors,
// rest sums one(1), one(2) and pair(1, 2), and the other sums one(0), pair(0, 1) and pair(0, 2),
// so each term counts once.
struct Search {
  int r = 0;
  int m = 0;
  std::vector<int> hydrogens;
  TrackedFloats positions;
  TrackedFloats single;  // r * m
  TrackedFloats pairs;   // r * r * m * m, only for r >= 2

  float one(int f, int k) const { return single.get()[f * m + k]; }
  // For r = 2 and m = 3, rotor 1 at position 2 against rotor 0 at position 1 is entry ((1 * 3 + 2)
  // * 2 + 0) * 3 + 1 = 31 of 36. The table is null for a single rotor, so this needs r >= 2.
  float pair(int f, int k, int j, int l) const {
    return pairs.get()[((static_cast<std::size_t>(f) * m + k) * r + j) * m + l];
  }
  // Rotor 0 at position k, the others at their digits.
  double rotor_zero_terms(int k, const std::vector<int>& z) const {
    double e = one(0, k);
    for (int j = 1; j < r; ++j) e += pair(0, k, j, z[static_cast<std::size_t>(j)]);
    return e;
  }
  // Everything without rotor 0.
  double rest(const std::vector<int>& z) const {
    double e = 0.0;
    for (int f = 1; f < r; ++f) {
      e += one(f, z[static_cast<std::size_t>(f)]);
      // The table holds both orders of a pair, so j starts past f to add it once.
      for (int j = f + 1; j < r; ++j) e += pair(f, z[static_cast<std::size_t>(f)], j, z[static_cast<std::size_t>(j)]);
    }
    return e;
  }
};

// m^r, or -1 past 2^30.
long long state_count(int m, int r) {
  long long t = 1;
  for (int i = 0; i < r; ++i) {
    t *= m;
    // Tested after each factor, so t is at most 2^30 before the next multiplication and cannot
    // overflow. With m = 36, five rotors give 60466176 and six give -1.
    if (t > kMostRotorStates) return -1;
  }
  return t;
}

// Number of states the best-N list keeps. From four rotors up, t / g is 2 / 0.33^(r - 2) whatever
// m is, about 18 for r = 4, which leaves spare candidates for the distance filter. For m = 10, r =
// 4 and c = 100, g is 544.5 and the length 1836. The last line is reached only with c < g, so the
// result stays below t.
long long list_length(int m, int r, int c, long long t) {
  if (r <= 3) return t;
  float g = 0.5f * static_cast<float>(m) * static_cast<float>(m);
  for (int i = 0; i < r - 2; ++i) g = g * 0.33f * static_cast<float>(m);
  if (static_cast<float>(c) >= g) return t;
  return static_cast<long long>(static_cast<double>(t) * c / static_cast<double>(g));
}

// The lowest any state can give rotor 0's terms.
float rotor_zero_bound(const Search& s) {
  float bound = 0.0f;
  for (int k = 0; k < s.m; ++k) {
    float e = s.one(0, k);
    // Rotor 0 against itself adds nothing, as those entries are 0. Each other rotor gets its best
    // place independently of the rest, so no real combination can go lower.
    for (int g = 0; g < s.r; ++g) {
      float lowest = kPairStart;
      for (int l = 0; l < s.m; ++l) lowest = std::fmin(lowest, s.pair(0, k, g, l));
      e += lowest;
    }
    bound = k == 0 ? e : std::fmin(bound, e);
  }
  return bound;
}

struct MoleculeInput {
  int n = 0;
  std::vector<float> coordinates;
  std::vector<float> charges;
};

// Lengths are checked before the getters run, since those fill buffers sized for n atoms.
bool read_molecule(int handle, const int* rotor_list, int r, MoleculeInput* in) {
  if (vq_get_molecule_atom_number(&in->n, handle) != 1 || in->n <= 0 ||
      vq_get_molecule_coordinates_length(handle) < 3 * in->n || vq_has_molecule_charges(handle) != 1 ||
      vq_get_molecule_charges_length(handle) < in->n) {
    warning_printf("hydrogen rotors need a molecule with atoms, coordinates and charges\n");
    return false;
  }
  for (int i = 0; i < 3 * r; ++i)
    if (rotor_list[i] < 0 || rotor_list[i] >= in->n) {
      warning_printf("rotatable hydrogen list names atom %d of a molecule of %d atoms\n", rotor_list[i], in->n);
      return false;
    }
  in->coordinates.resize(3 * static_cast<std::size_t>(in->n));
  in->charges.resize(static_cast<std::size_t>(in->n));
  return vq_get_molecule_coordinates(in->coordinates.data(), handle) == 1 &&
         vq_get_molecule_charges(in->charges.data(), handle) == 1;
}

void make_tables(const int* rotor_list, const MoleculeInput& in, Search* s) {
  s->hydrogens.assign(rotor_list, rotor_list + s->r);
  // One pointer receives each table in turn and is handed to its owner before the next call
  // overwrites it. Positions come first because both energy tables are computed from them.
  float* block = nullptr;
  make_rotor_positions(rotor_list, s->r, s->m, in.coordinates.data(), &block);
  s->positions.reset(block);
  rotor_state_energies(rotor_list, s->r, s->m, s->positions.get(), in.coordinates.data(), in.charges.data(), in.n,
                       &block);
  s->single.reset(block);
  if (s->r < 2) return;
  rotor_pair_energies(s->r, rotor_list, s->m, in.charges.data(), s->positions.get(), &block);
  s->pairs.reset(block);
}

// Where the scores go: all of them, or a best-N list of the lowest.
struct Scores {
  int list = -1;  // best-N list id, -1 for the exhaustive form
  std::vector<float> energies;
  std::vector<int> states;
};

// In the exhaustive form the state number is the index. In the list form only an energy strictly
// below the threshold is offered, so a tie is not.
void record(Scores& scores, int state, double energy) {
  const auto e = static_cast<float>(energy);
  if (scores.list < 0) {
    scores.energies[static_cast<std::size_t>(state)] = e;
    return;
  }
  float threshold = 0.0f;
  best_n_threshold(&threshold, scores.list);
  if (e < threshold) best_n_offer_indexed(e, state, scores.list);
}

// Blocks of m states share the digits of rotors 1 to r - 1; a block whose
// lowest possible energy cannot beat the list's threshold is skipped.
void walk_states(const Search& s, long long total, Scores& scores) {
  const float bound = scores.list >= 0 ? rotor_zero_bound(s) : 0.0f;
  std::vector<int> z(static_cast<std::size_t>(s.r), 0);
  for (long long first = 0; first < total; first += s.m) {
    const double rest = s.rest(z);
    for (int k = 0; k < s.m; ++k) {
      const auto state = static_cast<int>(first + k);
      if (state > 0 && state % 1000000 == 0) std::printf("state %d\n", state);
      if (k == 0 && scores.list >= 0) {
        float threshold = 0.0f;
        best_n_threshold(&threshold, scores.list);
        // rest is fixed for the block and bound takes rotor 0 at its best, so one test at k = 0
        // decides for all m states. The break leaves only the inner loop; the digits below still
        // advance.
        if (bound + static_cast<float>(rest) > threshold) break;
      }
      record(scores, state, rest + s.rotor_zero_terms(k, z));
    }
    // Counts up in digits 1 to r - 1, carrying at m. With m = 3 and r = 3, first = 6 has z = (0,
    // 2, 0) and first = 9 has z = (0, 0, 1). z[0] stays 0, since k supplies that digit.
    for (std::size_t j = 1; j < z.size() && ++z[j] == s.m; ++j) z[j] = 0;
  }
}

void sorted_candidates(Scores& scores, long long total) {
  if (scores.list >= 0) {
    const auto available = static_cast<std::size_t>(best_n_available(scores.list));
    scores.energies.resize(available);
    scores.states.resize(available);
    best_n_values(scores.energies.data(), scores.list);
    best_n_indices(scores.states.data(), scores.list);
    return;
  }
  scores.states.resize(static_cast<std::size_t>(total));
  // States start as 0, 1, 2 and so on, so the sort carries each energy's state number along with
  // it.
  for (std::size_t k = 0; k < scores.states.size(); ++k) scores.states[k] = static_cast<int>(k);
  sort_with_companion(scores.energies, scores.states, 0, static_cast<int>(total) - 1);
}

// Takes the candidates in order and keeps one only if it is far enough from those already kept, so
// the earlier of two near-duplicates wins. c caps the result only when x is 0; otherwise it acts
// through the list length alone.
std::vector<int> distinct_states(const Search& s, const std::vector<int>& candidates, int c, float x) {
  if (x <= 0.0f) {
    const auto h = std::min(candidates.size(), static_cast<std::size_t>(c));
    return {candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(h)};
  }
  std::vector<int> accepted;
  std::vector<int> work(2 * static_cast<std::size_t>(s.r));
  for (int candidate : candidates) {
    bool keep = true;
    for (std::size_t a = 0; a < accepted.size() && keep; ++a) {
      const float d = rotor_state_rms_distance(candidate, accepted[a], s.positions.get(), work.data(), s.m, s.r);
      const bool recent = a + 2 >= accepted.size();  // the two latest must be passed strictly
      keep = recent ? d > x : d >= x;
    }
    if (keep) accepted.push_back(candidate);
  }
  return accepted;
}

void place_hydrogen(const Search& s, int rotor, int place, std::vector<float>& copy) {
  const float* p = s.positions.get() + 3 * (static_cast<std::size_t>(rotor) * s.m + place);
  const auto atom = static_cast<std::size_t>(s.hydrogens[static_cast<std::size_t>(rotor)]);
  std::copy_n(p, 3, copy.begin() + static_cast<std::ptrdiff_t>(3 * atom));
}

void write_sets(int handle, const Search& s, const std::vector<int>& states, std::vector<float>& copy) {
  vq_set_molecule_conformation_count(static_cast<int>(states.size()), handle);
  std::vector<int> digits(static_cast<std::size_t>(s.r));
  for (std::size_t k = 0; k < states.size(); ++k) {
    // The coordinate setter takes no set number, so the selection must come before it.
    vq_select_molecule_conformation(static_cast<int>(k), handle);
    rotor_state_digits(states[k], s.m, s.r, digits.data());
    for (int i = 0; i < s.r; ++i) place_hydrogen(s, i, digits[static_cast<std::size_t>(i)], copy);
    vq_set_molecule_coordinates(copy.data(), handle);
    // Position 0 is where the hydrogen started, so copy ends each round with its input
    // coordinates.
    for (int i = 0; i < s.r; ++i) place_hydrogen(s, i, 0, copy);
  }
  vq_select_molecule_conformation(0, handle);
}

}  // namespace

}  // namespace vlt::toolkit

int optimise_hydrogen_rotors(int handle, const int* rotor_list, int r, int m, int c, float x) {
  namespace tk = vlt::toolkit;
  // Written as !(x >= 0) so that a NaN is refused too.
  if (rotor_list == nullptr || r <= 0 || m <= 1 || c <= 1 || !(x >= 0.0f)) return 0;
  // Checked before any table is made: the pair table alone grows as m^2.
  const long long total = tk::state_count(m, r);
  if (total < 0) {
    std::printf("too many states to compute exhaustively\n");
    error_printf("too many states to compute exhaustively\n");
    return 0;
  }
  const bool best_n = r >= 2;
  const long long p = best_n ? tk::list_length(m, r, c, total) : 0;
  std::printf("list length= %d\n", static_cast<int>(p));
  tk::MoleculeInput in;
  if (!tk::read_molecule(handle, rotor_list, r, &in)) return 0;
  // No more than total states exist: m = 3, r = 1 and c = 10 become c = 3.
  c = static_cast<int>(std::min<long long>(c, total));
  tk::Search s;
  s.r = r;
  s.m = m;
  tk::make_tables(rotor_list, in, &s);
  tk::Scores scores;
  if (best_n) {
    scores.list = make_best_n_list(static_cast<int>(p), "float", -1);
    if (scores.list < 0) return 0;
  } else {
    scores.energies.assign(static_cast<std::size_t>(total), 0.0f);
  }
  tk::walk_states(s, total, scores);
  tk::sorted_candidates(scores, total);
  // The list is a bare id that no destructor releases, so it is freed here, once its contents have
  // been copied out.
  if (best_n) free_best_n_list(scores.list);
  const std::vector<int> chosen = tk::distinct_states(s, scores.states, c, x);
  // The molecule has only been read up to here, so returning 0 leaves its coordinate sets
  // unchanged.
  if (chosen.empty()) return 0;
  tk::write_sets(handle, s, chosen, in.coordinates);
  return static_cast<int>(chosen.size());
}
