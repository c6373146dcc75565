/*
 * Keeps a table of linear congruential generators and draws integers or fractions from them by id.
 * An id is the slot index plus one, which leaves 0 free to report failure. Creation picks the
 * parameters, takes a slot and fills it; each draw then advances the state stored in that slot, so
 * calls on one id affect each other.
 */
#include "toolkit/foundation/random/random_generators.h"

#include "toolkit/foundation/state/foundation_state.h"

namespace vlt::toolkit {

namespace {

constexpr std::uint32_t kDefaultRange = 70092;

GeneratorTable& table() { return foundation_state().generators; }

std::uint32_t next_state(const GeneratorSlot& slot) {
  // 64 bits hold the largest case, as (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
  const std::uint64_t sum = std::uint64_t{slot.multiplier} * slot.state + slot.increment;
  return static_cast<std::uint32_t>(sum % slot.modulus);
}

std::uint32_t draw(GeneratorSlot& slot) {
  do {
    slot.state = next_state(slot);
  } while (slot.state >= slot.range);
  return slot.state;
}

}  // namespace

int take_slot(GeneratorTable& t) {
  for (std::size_t i = 0; i < t.slots.size(); ++i) {
    if (!t.in_use[i]) {
      t.in_use[i] = true;
      t.slots[i] = GeneratorSlot{};
      return static_cast<int>(i);
    }
  }
  // Both vectors grow together to keep their indices matched. Growth may move the slots, so
  // pointers from generator_of must not be kept across it.
  t.slots.emplace_back();
  t.in_use.push_back(true);
  return static_cast<int>(t.slots.size() - 1);
}

GeneratorSlot* generator_of(int id) {
  GeneratorTable& t = table();
  if (id < 1 || static_cast<std::size_t>(id) > t.slots.size() || !t.in_use[id - 1]) return nullptr;
  return &t.slots[id - 1];
}

}  // namespace vlt::toolkit

using vlt::toolkit::GeneratorSlot;
using vlt::toolkit::generator_of;

// Returns the zero-based index, one less than the id the other calls expect.
int rng_alloc_slot() { return vlt::toolkit::take_slot(vlt::toolkit::foundation_state().generators); }

int rng_create(std::uint32_t range, std::uint32_t seed) {
  const auto parameters = vlt::toolkit::choose_parameters(range);
  // Tested before a slot is taken, so a failed creation uses none up.
  if (!parameters) return 0;
  const int index = rng_alloc_slot();
  GeneratorSlot& slot = vlt::toolkit::foundation_state().generators.slots[index];
  slot = {range, seed, parameters->modulus, parameters->multiplier, parameters->increment};
  return index + 1;
}

int rng_create_seed0(std::uint32_t range) { return rng_create(range, 0); }

int rng_create_default() { return rng_create(vlt::toolkit::kDefaultRange, 0); }

std::uint32_t rng_next(int id) {
  GeneratorSlot* slot = generator_of(id);
  return slot ? vlt::toolkit::draw(*slot) : 0;
}

int rng_set_state(int id, std::uint32_t value) {
  GeneratorSlot* slot = generator_of(id);
  if (!slot) return 0;
  slot->state = value > slot->range ? value % slot->range : value;
  return 1;
}

// Draws at or below range - (range mod span) are taken, so that each
// remainder has (nearly) the same share.
int rng_int_range(int id, int low, int high) {
  GeneratorSlot* slot = generator_of(id);
  if (!slot || high <= low) return low;
  // Subtracted in 64 bits because high - low can overflow an int. The result lies from low to high
  // - 1.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low);
  if (span > slot->range) return low;
  const std::uint32_t limit = slot->range - slot->range % span;
  std::uint32_t x = 0;
  do {
    x = vlt::toolkit::draw(*slot);
  } while (x > limit);
  return static_cast<int>(low + static_cast<std::int64_t>(x % span));
}

long double rng_uniform(int id) {
  GeneratorSlot* slot = generator_of(id);
  if (!slot) return 0.0L;
  return static_cast<long double>(vlt::toolkit::draw(*slot)) / slot->range;
}

long double rng_uniform_closed(int id) {
  GeneratorSlot* slot = generator_of(id);
  if (!slot) return 0.0L;
  const std::uint32_t x = vlt::toolkit::draw(*slot);
  // Avoids dividing by zero; the draw above has already advanced the state.
  if (slot->range == 1) return 0.0L;
  return static_cast<long double>(x) / (slot->range - 1);
}

long double rng_uniform_open_low(int id) {
  GeneratorSlot* slot = generator_of(id);
  if (!slot) return 0.0L;
  // Adding 1 moves the result from [0, 1) to (0, 1], so it can be passed to a logarithm.
  return (static_cast<long double>(vlt::toolkit::draw(*slot)) + 1.0L) / slot->range;
}

int rng_free(int id) {
  if (!generator_of(id)) return 0;
  // The id becomes invalid now, but take_slot may hand the same one to a later generator.
  vlt::toolkit::foundation_state().generators.in_use[id - 1] = false;
  return 1;
}
