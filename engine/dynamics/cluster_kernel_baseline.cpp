// The cluster-pair kernel for any processor.

#include "engine/dynamics/cluster_kernel_dispatch.h"
#include "engine/dynamics/cluster_kernels.h"
#include "engine/dynamics/cluster_lanes_baseline.h"

namespace vlt::engine {

void clusterBlockBaseline(const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out) {
  using namespace lanes_baseline;
  runClusterKernel<Lanes>(args, first, last, out);
}

}  // namespace vlt::engine
