// libFuzzer target: the memory-table stream reader on arbitrary bytes. A
// stream it accepts is written out again, so the writer sees every table the
// reader can build.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/streams/memory_table_stream.h"
#include "toolkit/foundation/object_system/object_system.h"

namespace {

using File = vlt::toolkit::OwnedFile;

struct Empty {
  int unused;
};

File stream_holding(const std::uint8_t* data, std::size_t size) {
  File file(std::tmpfile());
  if (file && size > 0) std::fwrite(data, 1, size, file.get());
  if (file) std::rewind(file.get());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt::toolkit::reset_foundation_state();
  register_object_type(5, "surface", sizeof(Empty), 10);
  int target = 0;
  vlt::toolkit::make_object<Empty>(5, target);
  const File input = stream_holding(data, size);
  if (input && read_memory_table(input.get(), target) == 1) {
    const File output(std::tmpfile());
    if (output) write_memory_table(output.get(), target);
  }
  delete_object(target);
  return 0;
}
