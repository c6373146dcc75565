#pragma once
// The restart file (base name ".dyn"): positions, velocities, accelerations
// and the cell, with the barostat, run-average and correlation blocks that
// the run's settings call for. The host appends a digest after its last
// record.

namespace vlt::engine {

struct Engine;

// Writes the file under the pending name beside the checkpoint and asks the
// host to append its digest; without ARCHIVE it then takes the
// checkpoint's place at once (with ARCHIVE the host does that when it has
// archived the frame).
void prtdyn(Engine& e);
// Reads the file on unit, or opens the highest version of the base name
// with ".dyn" itself when the unit is not open.
void readdyn(Engine& e, int unit);

}  // namespace vlt::engine
