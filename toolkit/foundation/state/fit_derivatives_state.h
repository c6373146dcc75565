#pragma once
// The record of the rigid-body fitting: the process-wide penalty weight.

namespace vlt::toolkit {

struct FitState {
  double penalty_weight = 0.0;
};

}  // namespace vlt::toolkit
