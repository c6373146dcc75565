#pragma once
// The cluster-pair kernel for each instruction set, and the choice among
// them. All give the same bits; the widest the processor offers is the
// fastest.

#include "engine/dynamics/cluster_kernel_args.h"

namespace vlt::engine {

enum class VectorIsa { baseline = 1, avx2 = 2, avx512 = 3 };

// The widest set this processor (and this build) can run.
VectorIsa widestVectorIsa();

// The set asked for (0 for the widest), no wider than the processor's.
VectorIsa vectorIsaFor(int requested);

const char* vectorIsaName(VectorIsa isa);

// The first clusters first..last-1 with their lists, into the scratch.
void runClusterBlock(VectorIsa isa, const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out);

// One per instruction set; the wide ones exist only in x86-64 builds.
void clusterBlockBaseline(const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out);
void clusterBlockAvx2(const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out);
void clusterBlockAvx512(const ClusterKernelArgs& args, int first, int last, ClusterBlockScratch& out);

}  // namespace vlt::engine
