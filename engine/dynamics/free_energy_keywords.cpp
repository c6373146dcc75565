#include "engine/dynamics/free_energy_keywords.h"

#include "engine/setup/engine_context.h"
