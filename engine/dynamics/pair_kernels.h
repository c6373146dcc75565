#pragma once
// The vectorised loops of the non-bonded pair loop. They are compiled once
// per vector width the processor may offer and chosen when the program
// starts; every width gives the same bits, since the arithmetic is plain
// IEEE without contraction or reordering.

#include <array>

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

}  // namespace vlt::engine
