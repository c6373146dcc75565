#pragma once
// Once per frame interval: the restart file, the frame handed to the host,
// velocity files, and the stop-request file.

#include <string>

namespace vlt::engine {

struct Engine;

void mdsave(Engine& e, double total_energy, double potential_energy);

// Refuses, with the fatal stop, a run whose save interval is not a whole
// positive number of steps or whose last frame number (steps of this run
// over the save interval, plus the frames of earlier runs) would not fit
// the four characters that carry it in the frame line. The dynamics driver
// calls it once the save interval and the steps of this run are known.
void checkFrameNumbers(Engine& e);

// The number of the frame that the current step completes (or falls in).
int currentFrame(const Engine& e);
// The frame number's digits, zero-padded to at least four.
std::string frameNumeral(int frame);

}  // namespace vlt::engine
