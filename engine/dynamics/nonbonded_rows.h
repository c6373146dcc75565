#pragma once
// The rows of the non-bonded pair loop, shared by the plain loop and the
// fast path. A row is one first atom with its accepted partners in
// ascending order; rows are gathered into fixed blocks, and every sum is
// taken in an order fixed by the rows alone:
// - within a row, each quantity is summed in four lanes (pair p in lane
//   p mod 4), the lanes then added as (0 + 1) + (2 + 3);
// - within a block, the partners' gradients are added pair by pair as the
//   row goes, then the row's sums, row after row;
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
class WorkerPool;

inline constexpr int kRowsPerBlock = 32;

constexpr int blockCount(int atoms) { return atoms < 2 ? 0 : (atoms - 2) / kRowsPerBlock + 1; }
constexpr int firstRowOf(int block) { return block * kRowsPerBlock + 1; }

// What the cutoff test and the pair need of a partner atom, in one cache
// line: the separations pass brings it in for the pair that follows.
struct alignas(64) PartnerRecord {
  double cx, cy, cz;  // the position of the atom's centre
  double dx, dy, dz;  // the atom's position less its centre's
  double charge;      // the scaled charge
  int centre;         // the group centre; the atom itself when none
  int type;           // the class as a compact index
};
static_assert(sizeof(PartnerRecord) == 64);

// What only the molecular virial and the intermolecular energy need.
struct PartnerMolecule {
  double ox, oy, oz;  // offset from its molecule's centre of mass
  int molecule;
};

// Per-atom values of one evaluation, looked up once rather than per pair.
struct AtomTable {
  int count = 0;
  std::vector<PartnerRecord> record;
  std::vector<PartnerMolecule> molecule;
  int types = 0;
  // type pair tables, [type_i * types + type_k]
  std::vector<double> rv2, eps, rv2_14, eps_14;

  int centre(int atom) const { return record[static_cast<std::size_t>(atom)].centre; }
};

// The charge of the atom's site, 0.0 for an atom without one.
double siteCharge(const Engine& e, int atom);

// The constants of the call (switch "CHARGE" runs here) and the atom table.
PairConstants pairConstants(Engine& e);
// With a pool, the atoms' records are filled on its threads.
void prepareAtoms(const Engine& e, const PairConstants& constants, AtomTable& atoms, WorkerPool* pool = nullptr);

// The pair markers of first atom i: i for a skipped partner, -i for a 1-4
// partner. A later list overwrites an earlier one.
void markRow(const Engine& e, std::span<int> marker, int i);

// Pairs are evaluated in chunks small enough to stay in the first-level
// cache; the chunk length is a multiple of the lane count.
inline constexpr int kChunkPairs = 64;
inline constexpr int kLanes = 4;
static_assert(kChunkPairs % kLanes == 0);

struct PairChunk {
  int count = 0;
  std::array<int, kChunkPairs> k, ck;
  // inputs
  std::array<double, kChunkPairs> xc, yc, zc, rc2, xr, yr, zr, fik, rv2, eps, mx, my, mz, other;
  // outputs
  std::array<double, kChunkPairs> vdw, chg, inter, dedx, dedy, dedz, dcx, dcy, dcz, vir1, vir2, vir3, vir4, vir5,
      vir6;
};

// The sums of one block: energies, virial and the gradient of each atom
// the block touched, in ascending atom order.
struct BlockSums {
  double vdw = 0, chg = 0, inter = 0;
  std::array<double, 6> vir{};
  std::vector<int> atom;
  std::vector<Vector3> gradient;
};

// Evaluates and sums the rows of one block at a time, over dense
// per-atom storage that it leaves clear after each block.
class BlockAccumulator {
 public:
  // For the evaluation about to start; sizes the storage.
  void begin(const Engine& e, const AtomTable& atoms, const PairConstants& constants);

  void beginRow(std::span<const int> marker, int i);
  // Partner k, whose wrapped centre separation passed the cutoff test.
  VLT_ALWAYS_INLINE void addPair(int k, double xc, double yc, double zc, double rc2);
  void endRow();

  // Moves the block's sums out.
  void finish(BlockSums& out);

 private:

  void flushChunk();
  void touch(int atom);

  const AtomTable* atoms_ = nullptr;
  const PairConstants* constants_ = nullptr;

  // the row under way
  std::span<const int> marker_;
  int i_ = 0, ci_ = 0, type_ = 0, molecule_ = 0, row_pairs_ = 0;
  double fi_ = 0, dx_ = 0, dy_ = 0, dz_ = 0, ox_ = 0, oy_ = 0, oz_ = 0;
  PairChunk chunk_;
  // vdw, chg, inter, virial 1-6, gradient of i and of its centre
  std::array<std::array<double, kLanes>, 15> lanes_{};

  // the block under way
  std::vector<Vector3> partial_;
  std::vector<std::uint64_t> touched_;
  double vdw_ = 0, chg_ = 0, inter_ = 0;
  std::array<double, 6> vir_{};
};

VLT_ALWAYS_INLINE void BlockAccumulator::addPair(int k, double xc, double yc, double zc, double rc2) {
  const AtomTable& atoms = *atoms_;
  const PartnerRecord& r = atoms.record[static_cast<std::size_t>(k)];
  const auto j = static_cast<std::size_t>(chunk_.count);
  // The 1-4 charge test asks the partner's centre, the van der Waals test
  // the partner itself.
  double fik = fi_ * r.charge;
  if (marker_[static_cast<std::size_t>(r.centre)] == -i_) fik *= constants_->cscale;
  const bool vdw14 = marker_[static_cast<std::size_t>(k)] == -i_;
  const auto cell = static_cast<std::size_t>(type_ * atoms.types + r.type);
  chunk_.k[j] = k;
  chunk_.ck[j] = r.centre;
  chunk_.xc[j] = xc;
  chunk_.yc[j] = yc;
  chunk_.zc[j] = zc;
  chunk_.rc2[j] = rc2;
  chunk_.xr[j] = xc + dx_ - r.dx;
  chunk_.yr[j] = yc + dy_ - r.dy;
  chunk_.zr[j] = zc + dz_ - r.dz;
  chunk_.fik[j] = fik;
  chunk_.rv2[j] = vdw14 ? atoms.rv2_14[cell] : atoms.rv2[cell];
  chunk_.eps[j] = vdw14 ? atoms.eps_14[cell] : atoms.eps[cell];
  const PartnerMolecule& m = atoms.molecule[static_cast<std::size_t>(k)];
  chunk_.mx[j] = m.ox - ox_;
  chunk_.my[j] = m.oy - oy_;
  chunk_.mz[j] = m.oz - oz_;
  chunk_.other[j] = m.molecule != molecule_ ? 1.0 : 0.0;
  if (++chunk_.count == kChunkPairs) flushChunk();
}

// A block's energies and virial into the term's outputs.
void foldBlockSums(Engine& e, const BlockSums& sums);
// A block's gradient entries of atoms first..last into array 9.
void foldBlockGradient(Engine& e, const BlockSums& sums, int first, int last);

}  // namespace vlt::engine
