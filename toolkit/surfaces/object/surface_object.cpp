/*
 * Makes, copies, deletes and relinks surface records in the object system. A new surface goes
 * through type registration, allocation of a record and zeroing of that record, in this order. The
 * arrays belong to each surface's memory table, so after a record is copied its pointers must be
 * read again from its own table by tag. Making a surface can move the records, so record pointers
 * are looked up afresh after it.
 */
#include "toolkit/surfaces/object/surface_object.h"

#include <cstddef>
#include <cstring>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace vlt::toolkit {

namespace {

// Returns a reference to the live slot, so base, live_count and the registered flag are read as
// they stand at each use.
const TypeSlot& surface_slot() { return foundation_state().objects.types[static_cast<std::size_t>(kSurfaceTag)]; }

// The size registered is that of the record in memory, with real pointers, which need not equal
// the 56 words of the stream form.
int register_surface_record_type() {
  const int result =
      register_object_type(kSurfaceTag, kSurfaceTypeName, static_cast<int>(sizeof(surface_record)), kSurfaceGrowth);
  surfaces_state().surface_type_registered = result;
  return result;
}

// T follows from the member pointer, so the untyped array is cast to the type of the field it
// lands in. The tag has to be the one the array was stored under.
template <class T>
void relink(T* surface_record::*field, const char* tag, surface_record& record, int handle) {
  record.*field = static_cast<T*>(get_named_array(tag, handle));
}

}  // namespace

surface_record* checked_surface(int handle) {
  surface_record* record = surface_record_of(handle);
  if (record == nullptr) vq_printf(0, "illegitimate handle!: %d\n", handle);
  return record;
}

// The object system, not the cached word, says whether the type is known:
// a second registration is refused and would leave the word 0.
void ensure_surface_type() {
  if (!surface_slot().registered) register_surface_record_type();
}

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

void surface_record_init(int index) {
  const tk::TypeSlot& slot = tk::surface_slot();
  // The index is a position in the record array, not a handle. A slot whose records are smaller
  // than surface_record is left alone, as the copy below would run into the next record.
  if (!slot.registered || slot.base == nullptr || index < 0 || index >= slot.live_count ||
      slot.record_size < static_cast<int>(sizeof(tk::surface_record)))
    return;
  const tk::surface_record record{};
  std::memcpy(slot.base + static_cast<std::size_t>(index) * static_cast<std::size_t>(slot.record_size), &record,
              sizeof record);
}

int register_surface_type() { return tk::register_surface_record_type(); }

// Returns 0 when no record could be made. The cached base is refreshed after the allocation, which
// may have moved the record array, and the handle is translated to an index for the initialiser.
int vq_make_surface() {
  tk::ensure_surface_type();
  int handle = 0;
  if (tk::make_object<tk::surface_record>(tk::kSurfaceTag, handle) == nullptr) return 0;
  tk::surfaces_state().surface_records = tk::surface_slot().base;
  surface_record_init(translate_handle(handle));
  return handle;
}

int vq_copy_surface(int handle) {
  if (tk::checked_surface(handle) == nullptr) return -1;
  const int copy = vq_make_surface();
  if (copy == 0) return 0;
  // Making the copy may have moved every surface record.
  *tk::surface_record_of(copy) = *tk::surface_record_of(handle);
  // The record assignment left the copy's pointers on the source's arrays. The table is duplicated
  // first, and relinking then points the copy at its own arrays; without that step, edits to the
  // copy would write into the source.
  copy_memory_table(handle, copy);
  relink_surface_arrays(copy);
  return copy;
}

int vq_delete_surface(int handle) {
  // A live object of another type is not the caller's surface to delete.
  if (tk::is_live_object(handle) && tk::checked_surface(handle) == nullptr) return 0;
  // A handle that is not live skips the type check above and comes straight here; results of 0 or
  // below from the object system become 0.
  return delete_object(handle) > 0 ? 1 : 0;
}

// Sets pointers alone; counts, flags and totals stay as they are. A pointer field added to the
// record needs its line here, or copies and surfaces read from a stream would keep a stale or null
// pointer for it.
int relink_surface_arrays(int handle) {
  tk::surface_record* record = tk::checked_surface(handle);
  if (record == nullptr) return -1;
  using R = tk::surface_record;
  tk::surface_record& r = *record;
  tk::relink(&R::name, "name", r, handle);
  tk::relink(&R::vertices, "vertices", r, handle);
  tk::relink(&R::triangles, "triangles", r, handle);
  tk::relink(&R::normals, "normals", r, handle);
  tk::relink(&R::face_normals, "face_normals", r, handle);
  tk::relink(&R::potential, "potential", r, handle);
  tk::relink(&R::distance, "distance", r, handle);
  tk::relink(&R::curvature, "curvature", r, handle);
  tk::relink(&R::atoms, "atoms", r, handle);
  tk::relink(&R::color, "color", r, handle);
  tk::relink(&R::vertex_flood, "vertex_flood", r, handle);
  tk::relink(&R::vertex_clique, "vertex_clique", r, handle);
  tk::relink(&R::triangle_flood, "triangle_flood", r, handle);
  tk::relink(&R::triangle_clique, "triangle_clique", r, handle);
  tk::relink(&R::vertex_triangles, "vertex_triangles", r, handle);
  tk::relink(&R::vertex_triangles_index, "vertex_triangles_index", r, handle);
  tk::relink(&R::vertex_vertices, "vertex_vertices", r, handle);
  tk::relink(&R::vertex_vertices_index, "vertex_vertices_index", r, handle);
  tk::relink(&R::triangle_triangles, "triangle_triangles", r, handle);
  tk::relink(&R::triangle_edges, "triangle_edges", r, handle);
  tk::relink(&R::edge_list, "edge_list", r, handle);
  return 1;
}
