#include "engine/dynamics/surface_area.h"

#include <algorithm>

namespace vlt::engine {

void surface(Engine&, double& total, std::span<double> area, std::span<Vector3> derivative, std::span<const double>,
             std::span<const double>, double) {
  total = 0.0;
  std::fill(area.begin(), area.end(), 0.0);
  std::fill(derivative.begin(), derivative.end(), Vector3{});
}

}  // namespace vlt::engine
