// libFuzzer target: the surface object stream reader on arbitrary bytes. A
// surface it accepts is checked by the operations that index it and written
// out again, so the writer sees every surface the reader can build.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/surfaces/measures/surface_measures.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace {

using File = vlt::toolkit::OwnedFile;

File stream_holding(const std::uint8_t* data, std::size_t size) {
  File file(std::tmpfile());
  if (file && size > 0) std::fwrite(data, 1, size, file.get());
  if (file) std::rewind(file.get());
  return file;
}

constexpr std::int64_t kMostTableItems = std::int64_t{1} << 20;

bool builds_fit(int surface) {
  const vlt::toolkit::surface_record* s = vlt::toolkit::surface_record_of(surface);
  return s != nullptr && std::int64_t{s->vertex_count} + s->triangle_count <= kMostTableItems;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Several surface operations print straight to standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt::toolkit::reset_surfaces_state();
  const File input = stream_holding(data, size);
  if (!input) return 0;
  const int surface = vq_read_surface(input.get());
  if (surface <= 0) return 0;
  // The topology tables take room by the vertex and triangle counts whether or
  // not arrays back them (the edge list V + T - 2 records), and the allocator
  // ends the process when it cannot have that room, as it must. Counts that
  // large come only from a record whose arrays are not set; their builders
  // are not this reader's to test.
  if (builds_fit(surface)) {
    make_edge_list(surface);
    make_vertex_vertices(surface);
  }
  vq_get_surface_area(surface);
  vq_get_surface_volume(surface);
  const File output(std::tmpfile());
  if (output) vq_write_surface(output.get(), surface);
  vq_delete_surface(surface);
  return 0;
}
