// Filling the cavities of a grid: zero-valued nodes that no path of zero
// nodes joins to the grid's boundary. A flood from every boundary zero node
// clears a mask; what stays masked is enclosed.

#include <cstdio>

#include "toolkit/foundation/objects/tracked_block.h"
#include "toolkit/grids/plain/grid_checks.h"
#include "toolkit/grids/object/grid_object_arithmetic.h"

namespace vlt::toolkit {

namespace {

struct node {
  int x = 0;
  int y = 0;
  int z = 0;
};

struct flood_grid {
  std::int32_t* mask;
  std::int32_t* queue;
  std::int64_t nx;
  std::int64_t ny;
  std::int64_t nz;

  std::int64_t index(const node& n) const { return n.x + nx * (n.y + ny * n.z); }
  bool inside(const node& n) const { return n.x >= 0 && n.x < nx && n.y >= 0 && n.y < ny && n.z >= 0 && n.z < nz; }
};

// A fixed probe node and its neighbours, traced on standard output as the
// flood takes them from the queue.
struct probe_line {
  node at;
  const char* text;
};

constexpr probe_line kProbe[] = {
    {{15, 29, 46}, "hit that point\n"}, {{14, 29, 46}, "hit -x \n"}, {{16, 29, 46}, "hit +x \n"},
    {{15, 30, 46}, "hit +y \n"},        {{15, 28, 46}, "hit -y \n"}, {{15, 29, 47}, "hit +z \n"},
    {{15, 29, 45}, "hit -z \n"},
};

void trace_probe(const node& n) {
  for (const probe_line& line : kProbe)
    if (line.at.x == n.x && line.at.y == n.y && line.at.z == n.z) std::fputs(line.text, stdout);
}

// Neighbours in the order +x, -x, +y, -y, +z, -z.
constexpr node kSteps[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

void append(const flood_grid& grid, std::int64_t& used, const node& n) {
  grid.mask[grid.index(n)] = 0;
  std::int32_t* entry = grid.queue + 3 * used;
  entry[0] = n.x;
  entry[1] = n.y;
  entry[2] = n.z;
  ++used;
}

// Taking the queue in order visits it generation by generation; a node's
// mask is cleared as it enters, so no node enters twice and N triples hold
// every flood.
std::int64_t flood(const flood_grid& grid, const node& start) {
  std::int64_t used = 0;
  append(grid, used, start);
  for (std::int64_t head = 0; head < used; ++head) {
    const std::int32_t* entry = grid.queue + 3 * head;
    const node here{entry[0], entry[1], entry[2]};
    trace_probe(here);
    for (const node& step : kSteps) {
      const node next{here.x + step.x, here.y + step.y, here.z + step.z};
      if (grid.inside(next) && grid.mask[grid.index(next)] != 0) append(grid, used, next);
    }
  }
  return used;
}

void flood_from(const flood_grid& grid, int x, int y, int z) {
  const node start{x, y, z};
  if (grid.mask[grid.index(start)] == 1) flood(grid, start);
}

// The faces in the order k = 0, k = nz - 1, j = 0, j = ny - 1, i = 0,
// i = nx - 1.
void flood_from_faces(const flood_grid& grid) {
  const int nx = static_cast<int>(grid.nx);
  const int ny = static_cast<int>(grid.ny);
  const int nz = static_cast<int>(grid.nz);
  for (const int k : {0, nz - 1})
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) flood_from(grid, i, j, k);
  for (const int j : {0, ny - 1})
    for (int i = 0; i < nx; ++i)
      for (int k = 0; k < nz; ++k) flood_from(grid, i, j, k);
  for (const int i : {0, nx - 1})
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) flood_from(grid, i, j, k);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int grid_flood_outside(int x, int y, int z, std::int32_t* mask, std::int32_t* queue, int nx, int ny, int nz) {
  plain_grid counts;
  counts.nx = nx;
  counts.ny = ny;
  counts.nz = nz;
  if (!tk::checked_node_count(counts, "grid_flood_outside")) return 0;
  if (mask == nullptr || queue == nullptr) {
    tk::refuse_grid_call("grid_flood_outside", "no mask or no queue");
    return 0;
  }
  const tk::flood_grid grid{mask, queue, nx, ny, nz};
  const tk::node start{x, y, z};
  if (!grid.inside(start)) {
    tk::refuse_grid_call("grid_flood_outside", "the start node lies outside the grid");
    return 0;
  }
  if (mask[grid.index(start)] == 0) return 0;
  return static_cast<int>(tk::flood(grid, start));
}

int vq_fill_grid_cavities(int handle, float value) {
  const tk::grid_record* record = tk::checked_grid(handle);
  if (record == nullptr) return -1;
  const int count = vq_get_grid_floats_count(handle);
  if (count == 0) {
    tk::refuse_grid_call("vq_fill_grid_cavities", "the grid has no floats");
    return 0;
  }
  float* floats = record->floats;
  // The mask, then room for one (x, y, z) triple per node.
  const tk::TrackedBlock<std::int32_t> block(4 * count);
  std::int32_t* mask = block.get();
  for (int n = 0; n < count; ++n) mask[n] = floats[n] == 0.0F ? 1 : 0;
  tk::flood_from_faces({mask, mask + count, record->x_dimension, record->y_dimension, record->z_dimension});
  for (int n = 0; n < count; ++n)
    if (floats[n] == 0.0F && mask[n] != 0) floats[n] = value;
  return 1;
}
