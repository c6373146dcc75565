// Cutting a clique, every clique, or the first rings of a flood out of a
// surface into a new one.

#include "toolkit/surfaces/subsets/surface_subsets.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// Null or unrecognised text maps to none, under which nothing is selected, so subset_surface ends
// by returning 0.
enum class Mode { clique, flood, none };

Mode mode_of(const char* text) {
  const std::string_view mode = text == nullptr ? "" : text;
  if (mode == "clique") return Mode::clique;
  if (mode == "flood") return Mode::flood;
  return Mode::none;
}

// Every clique needs both kinds of label; false when there is neither.
bool cliques_ready(int value, int handle, const tk::surface_record& s) {
  if (s.vertex_clique_total != 0) {
    // The missing kind of label is derived from the kind that exists. A flood cut needs this too,
    // because the new surface receives clique labels for its vertices and triangles whatever the
    // mode.
    if (s.triangle_clique_total == 0) triangle_cliques_from_vertex_cliques(value, handle);
    return true;
  }
  if (s.triangle_clique_total != 0) {
    vertex_cliques_from_triangle_cliques(value, handle);
    return true;
  }
  push_warning("no clique to subset on\n");
  return false;
}

// Marks which of `count` vertices or triangles the mode selects. Label 0 means no clique, so value
// 0 takes all items with a nonzero label. In flood mode ring 0 is never taken: with value 2, rings
// {0, 1, 2, 3} give {no, yes, yes, no}. An item past the end of its label span stays unchosen, so
// an empty span selects nothing.
std::vector<bool> selected(std::span<const std::int32_t> cliques, std::span<const std::int32_t> rings, Mode mode,
                           int value, std::size_t count) {
  std::vector<bool> chosen(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    if (mode == Mode::clique && i < cliques.size())
      chosen[i] = value == 0 ? cliques[i] != 0 : cliques[i] == value;
    else if (mode == Mode::flood && i < rings.size())
      chosen[i] = rings[i] >= 1 && rings[i] <= value;
  }
  return chosen;
}

// Picks out the values of the chosen items, `width` values per item.
template <class T>
std::vector<T> picked(std::span<const T> values, const std::vector<std::size_t>& items, std::size_t width) {
  std::vector<T> out;
  out.reserve(items.size() * width);
  // Items come out in the order listed. With width 3 and items {0, 2}, values 0 to 2 are copied
  // and then 6 to 8. The span must reach the last item's values, since nothing is checked here.
  for (const std::size_t i : items)
    for (std::size_t k = 0; k < width; ++k) out.push_back(values[i * width + k]);
  return out;
}

// The result is in ascending order, so a cut keeps the source's relative order and an item's
// position in the list is its number in the new surface.
std::vector<std::size_t> indices_of(const std::vector<bool>& chosen) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    if (chosen[i]) out.push_back(i);
  return out;
}

// What the new surface receives of the source, gathered before it is made,
// since making a surface may move every surface record.
struct Cut {
  // Held as a copy of the text, and left empty when the source has no name; make_cut_surface then
  // sets none.
  std::string name;
  float resolution = 0.0F;
  int molecule = 0;
  std::vector<float> vertices, normals, potential, distance, curvature;
  std::vector<std::int32_t> vertex_cliques, color, atoms, triangles, triangle_cliques;
  bool has_vertices = false, has_normals = false, has_potential = false, has_distance = false;
  bool has_curvature = false, has_color = false, has_atoms = false;
};

// Copies one per-item array of the source for the kept items, or leaves `out` empty when the
// source never set it. `has` carries that difference on to make_cut_surface, which sets only the
// optional arrays the source had. The soundness check in subset_surface must come first, because
// picked indexes the span without looking at its size.
template <class T>
void take_if(bool set, int handle, T* data, int count, const std::vector<std::size_t>& items, std::size_t width,
             bool& has, std::vector<T>& out) {
  has = set;
  if (!set) return;
  std::span<T> values;
  if constexpr (std::is_same_v<T, float>)
    values = tk::held_floats(handle, data, static_cast<int>(width) * count);
  else
    values = tk::held_ints(handle, data, static_cast<int>(width) * count);
  out = picked(std::span<const T>(values), items, width);
}

// Fills the per-vertex part of the cut along with name, resolution and molecule. The triangles and
// their clique labels are left for subset_surface to add, since they need the new vertex numbers.
Cut cut_vertices(int handle, const tk::surface_record& s, const std::vector<std::size_t>& kept) {
  Cut cut;
  if (s.name_set != 0 && s.name != nullptr) cut.name = s.name;
  cut.resolution = s.resolution;
  cut.molecule = s.molecule;
  const int v = s.vertex_count;
  bool has_cliques = false;
  take_if(s.vertices_set != 0, handle, s.vertices, v, kept, 3, cut.has_vertices, cut.vertices);
  // Taken unconditionally because cliques_ready has already seen to the vertex labels; has_cliques
  // only fills the parameter and is not read.
  take_if(true, handle, s.vertex_clique, v, kept, 1, has_cliques, cut.vertex_cliques);
  take_if(s.normals_set != 0, handle, s.normals, v, kept, 3, cut.has_normals, cut.normals);
  take_if(s.potential_set != 0, handle, s.potential, v, kept, 1, cut.has_potential, cut.potential);
  take_if(s.distance_set != 0, handle, s.distance, v, kept, 1, cut.has_distance, cut.distance);
  take_if(s.curvature_set != 0, handle, s.curvature, v, kept, 1, cut.has_curvature, cut.curvature);
  take_if(s.color_set != 0, handle, s.color, v, kept, 1, cut.has_color, cut.color);
  take_if(s.atoms_set != 0, handle, s.atoms, v, kept, 1, cut.has_atoms, cut.atoms);
  return cut;
}

// Works from the cut alone and never touches the source record, which may have moved once
// vq_make_surface returns. The array setters are handed a bare pointer with no length, so the
// vertex and triangle counts are stored ahead of the arrays they size.
int make_cut_surface(const Cut& cut, int vertex_count, int triangle_count) {
  const int h = vq_make_surface();
  if (!cut.name.empty()) vq_set_surface_name(cut.name.c_str(), h);
  vq_set_surface_resolution(cut.resolution, h);
  vq_set_surface_molecule(cut.molecule, h);
  vq_set_surface_vertex_count(vertex_count, h);
  if (cut.has_vertices) vq_set_surface_vertices(cut.vertices.data(), h);
  vq_set_surface_vertex_clique(cut.vertex_cliques.data(), h);
  if (cut.has_normals) vq_set_surface_normals(cut.normals.data(), h);
  if (cut.has_potential) vq_set_surface_potential(cut.potential.data(), h);
  if (cut.has_distance) vq_set_surface_distance(cut.distance.data(), h);
  if (cut.has_curvature) vq_set_surface_curvature(cut.curvature.data(), h);
  if (cut.has_color) vq_set_surface_color(cut.color.data(), h);
  if (cut.has_atoms) vq_set_surface_atoms(cut.atoms.data(), h);
  vq_set_surface_triangle_count(triangle_count, h);
  vq_set_surface_triangles(cut.triangles.data(), h);
  vq_set_surface_triangle_clique(cut.triangle_cliques.data(), h);
  return h;
}

}  // namespace

// Selects vertices and triangles by their own labels, adds the corners the chosen triangles need,
// renumbers what is kept and builds the new surface from copies. The source's geometry is only
// read, but clique labels it lacked may be added to it.
int subset_surface(int value, int handle, const char* mode_text) {
  const tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  if (value < 0) return 0;
  // Soundness is tested before cliques_ready and before any corner is used as an index. The clique
  // builders write through the record, so the label fields are read from `s` only after this line.
  if (!tk::surface_is_sound(handle, "subset_surface") || !cliques_ready(value, handle, *s)) return 0;
  const Mode mode = mode_of(mode_text);
  const auto v = static_cast<std::size_t>(s->vertex_count);
  const auto t = static_cast<std::size_t>(s->triangle_count);
  const std::span<const std::int32_t> corners = tk::held_ints(handle, s->triangles, 3 * s->triangle_count);
  // A flood array whose flag is unset is treated as absent, so a flood cut of a surface that was
  // never flooded selects nothing.
  const auto rings_of = [&](bool set, std::int32_t* data, int count) {
    return set ? tk::held_ints(handle, data, count) : std::span<std::int32_t>{};
  };
  std::vector<bool> vertex_chosen =
      selected(tk::held_ints(handle, s->vertex_clique, s->vertex_count),
               rings_of(s->vertex_flood_set != 0, s->vertex_flood, s->vertex_count), mode, value, v);
  const std::vector<bool> triangle_chosen =
      selected(tk::held_ints(handle, s->triangle_clique, s->triangle_count),
               rings_of(s->triangle_flood_set != 0, s->triangle_flood, s->triangle_count), mode, value, t);
  // A chosen triangle keeps its own corners: one whose corner lies outside
  // the chosen vertices brings that vertex along rather than being bent
  // onto another vertex.
  for (std::size_t i = 0; i < t; ++i)
    if (triangle_chosen[i])
      for (std::size_t k = 0; k < 3; ++k) vertex_chosen[static_cast<std::size_t>(corners[3 * i + k])] = true;
  const std::vector<std::size_t> kept = indices_of(vertex_chosen);
  // Reached with nothing kept for an unknown mode, a clique number no item carries, or a flood
  // limit of 0.
  if (kept.empty()) {
    std::printf("no vertices to make new surface from!\n");
    push_warning("no vertices to make new surface from!\n");
    return 0;
  }
  // Maps old vertex numbers to new ones. With kept = {2, 5, 7}, vertex 5 becomes 1 and the
  // triangle (7, 2, 5) becomes (2, 0, 1). Dropped vertices hold 0, but that is never looked up,
  // because the loop above has kept all corners of the chosen triangles.
  std::vector<std::int32_t> renumbered(v, 0);
  for (std::size_t i = 0; i < kept.size(); ++i) renumbered[kept[i]] = static_cast<std::int32_t>(i);
  const std::vector<std::size_t> kept_triangles = indices_of(triangle_chosen);
  Cut cut = cut_vertices(handle, *s, kept);
  for (const std::size_t i : kept_triangles)
    for (std::size_t k = 0; k < 3; ++k)
      cut.triangles.push_back(renumbered[static_cast<std::size_t>(corners[3 * i + k])]);
  // Clique labels keep their source numbers; they are not renumbered from 1.
  cut.triangle_cliques = picked(
      std::span<const std::int32_t>(tk::held_ints(handle, s->triangle_clique, s->triangle_count)), kept_triangles, 1);
  // `s` and `corners` must not be used after this call, since making a surface may move the
  // records.
  const int made = make_cut_surface(cut, static_cast<int>(kept.size()), static_cast<int>(kept_triangles.size()));
  std::printf("done!\n");
  return made;
}

int vq_make_surface_from_clique(int clique, int handle) { return subset_surface(clique, handle, "clique"); }

int vq_make_surface_from_flood(int ring_limit, int handle) { return subset_surface(ring_limit, handle, "flood"); }
