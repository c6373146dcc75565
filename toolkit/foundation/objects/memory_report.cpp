/*
 * Prints the memory totals and lists to stdout, either on request or as the last output before the
 * process ends for lack of memory. Both routes share print_report_body, which adds the raw tracked
 * memory to the memory held by the tables. The out-of-memory route also queues its message as an
 * error.
 */
#include <cstdio>

#include "toolkit/foundation/objects/fatal_end.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/text/text_format.h"
#include "toolkit/foundation/objects/tracked_memory.h"

namespace vlt::toolkit {

// Decimal megabytes.
void print_report_body() {
  const auto raw = static_cast<double>(vq_memory_total());
  const auto objects = static_cast<double>(object_memory_total());
  // Scaling by 1e-6 prints 2500000 bytes as 2.500000.
  std::printf("Total vq_memory currently allocated=        %f Mbytes\n", raw * 1e-6);
  std::printf("Total vq_object_memory currently allocated= %f Mbytes\n", objects * 1e-6);
  std::printf("Total memory currently allocated=           %f Mbytes\n", (raw + objects) * 1e-6);
  std::fputs("*******pointer/memory list*******\n", stdout);
  vq_memory_list();
  std::fputs("*******object memory********\n", stdout);
  report_all_memory_tables();
}

// The line is printed before it is queued: should the error queue itself
// fail to grow, the nested end still shows why the process stops.
void end_out_of_memory(const std::string& line) {
  TrackedMemory& memory = tracked_memory();
  std::fputs(line.c_str(), stdout);
  if (!memory.ending) {
    // Set before push_error, so that an allocation failure inside the queue comes back here, skips
    // the queue and goes on to the report instead of recursing.
    memory.ending = true;
    push_error(line.c_str());
  }
  std::fputs("\n*******\n", stdout);
  print_report_body();
  std::fputs("\n*******\n", stdout);
  fatal_end(kExitOutOfMemory);
}

}  // namespace vlt::toolkit

void report_memory() {
  std::fputs("\n*******\n", stdout);
  vlt::toolkit::print_report_body();
  std::fputs("*******\n\n", stdout);
}

void vq_memory_out_of_memory(std::size_t bytes) {
  vlt::toolkit::end_out_of_memory(
      vlt::toolkit::format_text("Out of memory trying to allocate %zu bytes of memory\n", bytes));
}
