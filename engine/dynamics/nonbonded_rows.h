#pragma once
// The rows of the non-bonded pair loop, shared by the plain loop and the
// fast path. A row is one first atom with its accepted partners in
// ascending order; rows are gathered into fixed blocks, and every sum is
// taken in an order fixed by the rows alone:
// - within a row, each quantity is summed in four lanes (pair p in lane
//   p mod 4), the lanes then added as (0 + 1) + (2 + 3);
// - within a block, the row sums are added row by row, the row's own
//   gradient first, then its partners' in ascending order;
// - the blocks are added to the term's outputs in ascending order.
// Which thread computes a block, or how its partners were found, cannot
// change a bit of the result.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/dynamics/nonbonded_pair.h"
#include "engine/setup/areas.h"

namespace vlt::engine {

struct Engine;

inline constexpr int kRowsPerBlock = 32;

constexpr int blockCount(int atoms) { return atoms < 2 ? 0 : (atoms - 2) / kRowsPerBlock + 1; }
constexpr int firstRowOf(int block) { return block * kRowsPerBlock + 1; }

// Per-atom values of one evaluation, looked up once rather than per pair.
struct AtomTable {
  int count = 0;
  std::vector<int> centre;         // the group centre; the atom itself when none
  std::vector<double> dx, dy, dz;  // the atom's position less its centre's
  std::vector<double> charge;      // the scaled charge
  std::vector<int> type;           // the class as a compact index
  std::vector<int> molecule;
  int types = 0;
  // type pair tables, [type_i * types + type_k]
  std::vector<double> rv2, eps, rv2_14, eps_14;
};

// The constants of the call (switch "CHARGE" runs here) and the atom table.
PairConstants pairConstants(Engine& e);
void prepareAtoms(const Engine& e, const PairConstants& constants, AtomTable& atoms);

// The pair markers of first atom i: i for a skipped partner, -i for a 1-4
// partner. A later list overwrites an earlier one.
void markRow(const Engine& e, std::span<int> marker, int i);

// The accepted pairs of one row, column by column.
struct RowPairs {
  int count = 0;
  std::vector<int> k, ck;
  std::vector<double> xc, yc, zc, rc2, xr, yr, zr, fik, rv2, eps, mx, my, mz;
  std::vector<char> other;
  std::vector<double> vdw, chg, inter, dedx, dedy, dedz, dcx, dcy, dcz, vir1, vir2, vir3, vir4, vir5, vir6;

  void reserve(int pairs);
};

// What a row needs of its first atom.
struct RowAtom {
  int i = 0, ci = 0;
  double fi = 0;
  double dx = 0, dy = 0, dz = 0;
  double ox = 0, oy = 0, oz = 0;
  int type = 0, molecule = 0;
};
RowAtom rowAtom(const Engine& e, const AtomTable& atoms, const PairConstants& constants, int i);

// Appends partner k whose wrapped centre separation passed the cutoff.
void addRowPair(const Engine& e, const AtomTable& atoms, const PairConstants& constants, std::span<const int> marker,
                const RowAtom& row, int k, double xc, double yc, double zc, double rc2, RowPairs& pairs);

// The pair arithmetic for every accepted pair of the row.
void evaluateRow(const PairConstants& constants, RowPairs& pairs);

// The sums of one block: energies, virial and the gradient of each atom
// the block touched, in ascending atom order.
struct BlockSums {
  double vdw = 0, chg = 0, inter = 0;
  std::array<double, 6> vir{};
  std::vector<int> atom;
  std::vector<Vector3> gradient;
};

// Sums one block at a time over dense per-atom storage.
class BlockAccumulator {
 public:
  void begin(int atoms);
  void addRow(const RowPairs& pairs, int i, int ci);
  // Moves the block's sums out and leaves the storage clear.
  void finish(BlockSums& out);

 private:
  void touch(int atom);

  std::vector<Vector3> partial_;
  std::vector<std::uint64_t> touched_;
  std::size_t low_word_ = 0, high_word_ = 0;
  double vdw_ = 0, chg_ = 0, inter_ = 0;
  std::array<double, 6> vir_{};
};

// A block's energies and virial into the term's outputs.
void foldBlockSums(Engine& e, const BlockSums& sums);
// A block's gradient entries of atoms first..last into array 9.
void foldBlockGradient(Engine& e, const BlockSums& sums, int first, int last);

}  // namespace vlt::engine
