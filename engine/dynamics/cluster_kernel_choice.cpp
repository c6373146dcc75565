/*
 * Picks the instruction set for the cluster-pair kernel from what the processor reports, and sends
 * each block of first clusters to the kernel compiled for it.
 */
#include "engine/dynamics/cluster_kernels.h"

namespace vlt::engine {
namespace {

VectorIsa detectWidest() {
#if defined(VLT_X86_KERNELS) && defined(__GNUC__)
  __builtin_cpu_init();
  // AVX-512F has its own fused multiply-adds; AVX2 needs the separate set.
  if (__builtin_cpu_supports("avx512f")) return VectorIsa::avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return VectorIsa::avx2;
#endif
  return VectorIsa::baseline;
}

}  // namespace

VectorIsa widestVectorIsa() {
  // Detected on the first call only; the static's initialisation is thread-safe, so concurrent
  // first callers get the same answer.
  static const VectorIsa widest = detectWidest();
  return widest;
}

VectorIsa vectorIsaFor(int requested) {
  const VectorIsa widest = widestVectorIsa();
  // A request can narrow the choice but never widen it: AVX-512 asked of an AVX2 processor yields
  // AVX2. This needs the enumerators ordered from baseline to widest.
  if (requested < static_cast<int>(VectorIsa::baseline) || requested > static_cast<int>(widest)) return widest;
  return static_cast<VectorIsa>(requested);
}

const char* vectorIsaName(VectorIsa isa) {
  switch (isa) {
    case VectorIsa::avx512: return "AVX-512";
    case VectorIsa::avx2: return "AVX2";
    case VectorIsa::baseline: break;
  }
  return "baseline";
}

void runClusterBlock(VectorIsa isa, const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out) {
  switch (isa) {
    case VectorIsa::avx512: clusterBlockAvx512(args, first, last, out); return;
    case VectorIsa::avx2: clusterBlockAvx2(args, first, last, out); return;
    case VectorIsa::baseline: break;
  }
  // Reached for baseline and for a value outside the enumeration.
  clusterBlockBaseline(args, first, last, out);
}

}  // namespace vlt::engine
