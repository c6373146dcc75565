/*
 * Evaluates a chunk of pairs and sums its columns in four lanes, in loops shaped for vector
 * instructions. Evaluation fills the chunk's output columns, so it must run before the lanes are
 * added up.
 */
#include "engine/dynamics/pair_kernels.h"

#include <cstddef>

#include "engine/dynamics/nonbonded_pair.h"
#include "engine/dynamics/nonbonded_rows.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
// GCC compiles a marked function twice, with and without AVX2, and the processor decides at run
// time which is used. Other builds get one plain version.
#define VLT_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VLT_VECTOR_CLONES
#endif

namespace vlt::engine {
namespace {

constexpr std::size_t at(int index) { return static_cast<std::size_t>(index); }

VLT_VECTOR_CLONES void evaluateChunk(const PairConstants& shared, PairChunk& p) {
  // A copy the compiler can see no store of the loop touches.
  const PairConstants constants = shared;
  const int count = p.count;
  // Each turn reads and writes only slot j, so pairs can be computed side by side.
  for (int j = 0; j < count; ++j) {
    const auto s = at(j);
    const PairInput in{p.xc[s],  p.yc[s],  p.zc[s], p.rc2[s], p.xr[s], p.yr[s], p.zr[s],
                       p.fik[s], p.rv2[s], p.eps[s], p.mx[s], p.my[s], p.mz[s], p.other[s] != 0.0};
    const PairOutput out = nonbondedPair(constants, in);
    p.vdw[s] = out.vdw;
    p.chg[s] = out.chg;
    p.inter[s] = out.inter;
    p.dedx[s] = out.dedx;
    p.dedy[s] = out.dedy;
    p.dedz[s] = out.dedz;
    p.dcx[s] = out.dcx;
    p.dcy[s] = out.dcy;
    p.dcz[s] = out.dcz;
    p.vir1[s] = out.vir1;
    p.vir2[s] = out.vir2;
    p.vir3[s] = out.vir3;
    p.vir4[s] = out.vir4;
    p.vir5[s] = out.vir5;
    p.vir6[s] = out.vir6;
  }
}

VLT_ALWAYS_INLINE void addColumn(std::array<double, 4>& row_lanes, const double* __restrict v, int count) {
  double l0 = row_lanes[0], l1 = row_lanes[1], l2 = row_lanes[2], l3 = row_lanes[3];
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    l0 += v[j];
    l1 += v[j + 1];
    l2 += v[j + 2];
    l3 += v[j + 3];
  }
  // Leftover pairs keep their lane: for a count of 6, v[4] goes to lane 0 and v[5] to lane 1. Such
  // a count is only right for a row's last chunk.
  if (j < count) l0 += v[j];
  if (j + 1 < count) l1 += v[j + 1];
  if (j + 2 < count) l2 += v[j + 2];
  row_lanes = {l0, l1, l2, l3};
}

VLT_VECTOR_CLONES void addChunkToLanes(const PairChunk& p, ColumnLanes& lanes) {
  // The order sets the lane numbers that endRow reads: energies 0 to 2, virial 3 to 8, gradients 9
  // to 14.
  const std::array<const double*, kSummedColumns> columns = {
      p.vdw.data(),  p.chg.data(),  p.inter.data(), p.vir1.data(), p.vir2.data(), p.vir3.data(), p.vir4.data(),
      p.vir5.data(), p.vir6.data(), p.dedx.data(),  p.dedy.data(), p.dedz.data(), p.dcx.data(),  p.dcy.data(),
      p.dcz.data()};
  for (std::size_t q = 0; q < columns.size(); ++q) addColumn(lanes[q], columns[q], p.count);
}

}  // namespace

void evaluatePairs(const PairConstants& constants, PairChunk& chunk) { evaluateChunk(constants, chunk); }

void addToLanes(const PairChunk& chunk, ColumnLanes& lanes) { addChunkToLanes(chunk, lanes); }

}  // namespace vlt::engine
