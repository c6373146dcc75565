#pragma once
// How many atom pairs the cluster-pair kernel works on, and how many of
// them count: a measure of the pairs it wastes, for benchmarks and tests.
// Nothing in a run calls it. It takes the kernel's own decisions over the
// lists and slots of an evaluation: an entry whose boxes lie beyond the
// cutoff is passed over, and of the others every part of `lanes` atom
// pairs (4 or 8, the kernel's vector width) that holds a listed pair.

#include <cstdint>

#include "engine/dynamics/cluster_kernel_args.h"

namespace vlt::engine {

struct ClusterPairCounts {
  std::int64_t computed = 0;   // every lane of every part the kernel takes up
  std::int64_t evaluated = 0;  // the lanes of the parts with a pair within the cutoff (the full arithmetic)
  std::int64_t inside = 0;     // listed pairs whose centres lie within the cutoff

  double insideFraction() const {
    return computed > 0 ? static_cast<double>(inside) / static_cast<double>(computed) : 0.0;
  }
};

// The first clusters 0..clusters-1 of the kernel's arguments.
ClusterPairCounts countClusterPairs(const ClusterKernelArgs& a, int clusters, int lanes);

}  // namespace vlt::engine
