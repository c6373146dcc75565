#pragma once
// A start that finds whole, signed results of its own unit (an earlier start
// was ended after writing them, before it had cleaned up) must not compute
// the unit again: it finishes that start's clean-up and ends as it would
// have.

namespace vlt {

// Returns only when there are no such results; otherwise ends the process
// with 100 (finished unit) or 114 (faulty unit).
void FinishFoundResults();

}  // namespace vlt
