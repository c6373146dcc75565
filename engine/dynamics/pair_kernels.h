#pragma once
// The vectorised loops of the non-bonded pair loop. They are compiled once
// per vector width the processor may offer and chosen when the program
// starts; every width gives the same bits, since the arithmetic is plain
// IEEE without contraction or reordering.

#include <array>
#include <span>

namespace vlt::engine {

struct PairConstants;
struct PairChunk;

// The pair arithmetic for every pair of the chunk.
void evaluatePairs(const PairConstants& constants, PairChunk& chunk);

// Adds pair j of each column of the chunk to lane j mod 4 of that
// column's lanes: vdw, chg, inter, vir1 to vir6, dedx, dedy, dedz, dcx,
// dcy, dcz.
inline constexpr int kSummedColumns = 15;
using ColumnLanes = std::array<std::array<double, 4>, kSummedColumns>;
void addToLanes(const PairChunk& chunk, ColumnLanes& lanes);

// The centre separations of one first atom (centre at xi, yi, zi) from the
// centres cx, cy, cz of its candidate partners, each component wrapped
// once by the edge when it exceeds half the edge (edge 0: no wrap), and
// their squares. Every separation must be within 1.5 edges.
struct SeparationColumns {
  double* xc;
  double* yc;
  double* zc;
  double* rc2;
};
void centreSeparations(const double* cx, const double* cy, const double* cz, double xi, double yi, double zi,
                       std::span<const int> candidates, const std::array<double, 3>& edge, const std::array<double, 3>& half,
                       SeparationColumns out);

}  // namespace vlt::engine
