#pragma once
// The restart file (base name ".dyn"): positions, velocities, accelerations
// and the cell, with the barostat, run-average and correlation blocks that
// the run's settings call for. The host appends a digest after its last
// record.

namespace vlt::engine {

struct Engine;

// Rewrites the file in place (or creates it) and asks the host to append
// its digest.
void prtdyn(Engine& e);
// Reads the file on unit, or opens the highest version of the base name
// with ".dyn" itself when the unit is not open.
void readdyn(Engine& e, int unit);

}  // namespace vlt::engine
