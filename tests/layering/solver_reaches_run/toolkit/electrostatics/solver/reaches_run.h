#pragma once
// A solver header that reaches the run state above it: the layering check
// must refuse it. Never compiled.
#include "toolkit/electrostatics/run/qel_run_state.h"
