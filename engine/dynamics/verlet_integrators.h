#pragma once
// One step of velocity-Verlet dynamics; pverlet adds the volume piston of
// constant-pressure runs.

namespace vlt::engine {

struct Engine;

void verlet(Engine& e, double dt, double dt_half, double dt2_half);
void pverlet(Engine& e, double dt, double dt_half, double dt2_half);

}  // namespace vlt::engine
