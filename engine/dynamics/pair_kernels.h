#pragma once
// The vectorised loops of the non-bonded pair loop. They are compiled once
// per vector width the processor may offer and chosen when the program
// starts; every width gives the same bits, since the arithmetic is plain
// IEEE without contraction or reordering.

#include <array>
#include <span>

#include "engine/dynamics/nonbonded_pair.h"

namespace vlt::engine {

// A separation component wrapped once by the edge when it exceeds half the
// edge: while every separation is within 1.5 edges, the same bits as
// wrapping for as long as it takes.
VLT_ALWAYS_INLINE double wrapOnce(double d, double edge, double half) {
  return d > half ? d - edge : (d < -half ? d + edge : d);
}

struct PairConstants;
struct PairChunk;
struct PartnerRecord;

// The pair arithmetic for every pair of the chunk.
void evaluatePairs(const PairConstants& constants, PairChunk& chunk);

// Adds pair j of each column of the chunk to lane j mod 4 of that
// column's lanes: vdw, chg, inter, vir1 to vir6, dedx, dedy, dedz, dcx,
// dcy, dcz.
inline constexpr int kSummedColumns = 15;
using ColumnLanes = std::array<std::array<double, 4>, kSummedColumns>;
void addToLanes(const PairChunk& chunk, ColumnLanes& lanes);

// The centre separations of one first atom (centre at xi, yi, zi) from the
// centres of its candidate partners (their records), each component wrapped
// once by the edge when it exceeds half the edge (edge 0: no wrap), and
// their squares. Every separation must be within 1.5 edges.
struct SeparationColumns {
  double* xc;
  double* yc;
  double* zc;
  double* rc2;
};
void centreSeparations(const PartnerRecord* records, double xi, double yi, double zi,
                       std::span<const int> candidates, const std::array<double, 3>& edge,
                       const std::array<double, 3>& half,
                       SeparationColumns out);

// The same wrap for centres stored one after another (xs, ys, zs), only
// the squared separations.
void squaredSeparations(std::span<const double> xs, std::span<const double> ys, std::span<const double> zs,
                        double xi, double yi, double zi, const std::array<double, 3>& edge,
                        const std::array<double, 3>& half, double* rc2);

}  // namespace vlt::engine
