#pragma once
// The ensemble, barostat and thermostat variants, the free-energy
// (mutation) set-up and the statistics bookkeeping of a dynamics run,
// checked, with the soft-core coefficient table derived from them.

namespace vlt::engine {

struct Engine;

void kdeltag(Engine& e);

}  // namespace vlt::engine
