#pragma once
// The one call that runs a Poisson-Boltzmann calculation on a QEL object.
// text is a whole control script (it holds a newline), "file" with one
// separator character and the path of a job file, or a macro name. Every
// call starts a run state of its own; the call is not re-entrant.

#include <cstdint>

// 1 when the run completed; 0 when it stopped on a failure, after its
// message (also for a handle that names no QEL object).
std::int32_t vq_run_qel(const char* text, int handle);
