// Per-atom arrays and the reports of commands that cannot do their work.
#include <algorithm>
#include <cstdint>

#include "toolkit/electrostatics/run/qel_input_output.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit {

float* per_atom_floats(int handle, const qel_run_state& state, float* old, const char* name) {
  const int n = std::max(state.atom_count, state.max_molecule_atoms);
  const std::int64_t needed = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(float));
  if (old != nullptr) {
    // A list's arrays hold every molecule: never shrink them to the first.
    const int held = named_array_bytes(handle, old);
    if (held >= needed) return old;
    if (held > 0) return static_cast<float*>(realloc_Z_array(handle, n, sizeof(float), name, old));
  }
  return static_cast<float*>(calloc_Z_array(handle, n, sizeof(float), name, nullptr));
}

void refuse_for_lack(int handle, const std::string& message) {
  vq_printf(handle, "%s", message.c_str());
  warning_printf("%s", message.c_str());
}

void report_write_failure(int handle, qel_run_state& state, const std::string& message) {
  vq_printf(handle, "%s", message.c_str());
  error_printf("%s", message.c_str());
  state.output_failed = 1;
}

}  // namespace vlt::toolkit
