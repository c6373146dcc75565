#pragma once
// The per-step statistics, the period and run tables, the correlation
// analysis and the run summary file.

namespace vlt::engine {

struct Engine;

void mdstat(Engine& e, double dt, double total_energy, double potential_energy, double kinetic_energy,
            double temperature, double pressure);
void correlate(Engine& e, double dt, double xp, double xm, double volume_statistic);

}  // namespace vlt::engine
