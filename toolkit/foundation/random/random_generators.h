#pragma once
// The toolkit's own linear congruential generators. Object and memory-table
// handles are drawn from them with seed 0, so the same creations give the
// same handles in every run. A generator is named by its id, slot index + 1;
// 0 is never an id.

#include <cstdint>

#include "toolkit/foundation/random/generator_parameters.h"
#include "toolkit/foundation/state/random_generators_state.h"

namespace vlt::toolkit {

// The lowest free slot, else a new one; now in use and cleared.
int take_slot(GeneratorTable& table);

// The slot of a live generator; nullptr for an id that names none.
GeneratorSlot* generator_of(int id);

}  // namespace vlt::toolkit

// Id of a new generator with state = seed (not reduced). 0 for range 0,
// whose draws could never end, and for a range so close to 2^32 that no
// modulus fits in 32 bits.
int rng_create(std::uint32_t range, std::uint32_t seed);
int rng_create_seed0(std::uint32_t range);
// Range 70092, seed 0.
int rng_create_default();
// The next value in 0 .. range - 1; 0 for an id that names no generator.
std::uint32_t rng_next(int id);
// A value above the range is reduced modulo the range. 1, or 0 for an id
// that names no generator.
int rng_set_state(int id, std::uint32_t value);
// An integer in low .. high - 1. An empty span (high <= low) or one wider
// than the generator's range gives low without drawing: no draw could give
// anything else.
int rng_int_range(int id, int low, int high);
// The uniform values give 0 for an id that names no generator.
// next / range, in [0, 1).
long double rng_uniform(int id);
// next / (range - 1), in [0, 1]; always 0 for range 1.
long double rng_uniform_closed(int id);
// (next + 1) / range, in (0, 1].
long double rng_uniform_open_low(int id);
// 1; 0 for an id that names no live generator.
int rng_free(int id);

// Index of a free slot, now in use.
int rng_alloc_slot();
