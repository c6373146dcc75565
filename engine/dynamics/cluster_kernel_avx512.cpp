// The cluster-pair kernel compiled for one instruction set (the build
// gives this file its flags).

#include "engine/dynamics/cluster_kernels.h"

#if defined(__AVX512F__)
#include "engine/dynamics/cluster_kernel_dispatch.h"
#include "engine/dynamics/cluster_lanes_avx512.h"
#endif

namespace vlt::engine {

void clusterBlockAvx512(const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out) {
#if defined(__AVX512F__)
  using namespace lanes_avx512;
  runClusterKernel<Lanes>(args, first, last, out);
#else
  clusterBlockBaseline(args, first, last, out);
#endif
}

}  // namespace vlt::engine
