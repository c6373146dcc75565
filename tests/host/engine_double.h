#pragma once
// What the scripted engine double writes into every frame, so that the
// end-to-end tests can build the archive they expect.

#include <string>

namespace vlt_test {

// One atom record of a frame: I6, 2X, A3, 3F12.6, the type as I6. The
// position is a fixed function of the atom (from 1) and the frame number.
std::string DoubleAtomRecord(int atom, int frame);

}  // namespace vlt_test
