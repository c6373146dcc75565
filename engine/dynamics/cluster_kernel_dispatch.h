#pragma once
// Runs one of the kernel's forms (how separations wrap, with or without
// groups) over a lane type; included by the kernel files only.

#include "engine/dynamics/cluster_kernel_body.h"

namespace vlt::engine {

template <class L, Wrap kWrap>
void runClusterKernelWrapped(const ClusterKernelArgs& a, int first, int last, ClusterBlockScratch& out) {
  if (a.groups != 0) ClusterKernel<L, kWrap, true>::run(a, first, last, out);
  else ClusterKernel<L, kWrap, false>::run(a, first, last, out);
}

template <class L>
void runClusterKernel(const ClusterKernelArgs& a, int first, int last, ClusterBlockScratch& out) {
  if (a.periodic == 0) runClusterKernelWrapped<L, Wrap::none>(a, first, last, out);
  else if (a.full_wrap != 0) runClusterKernelWrapped<L, Wrap::fully>(a, first, last, out);
  else runClusterKernelWrapped<L, Wrap::once>(a, first, last, out);
}

}  // namespace vlt::engine
