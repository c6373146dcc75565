// A vertex clique of the vertices whose property value meets a condition.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/surfaces/cliques/surface_cliques.h"
#include "toolkit/surfaces/topology/surface_label_arrays.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace tk = vlt::toolkit;

namespace {

// Makes one new vertex clique out of the vertices that pass a test on a chosen property. The two
// names are looked up in tables and become enum values, the chosen array is read through a common
// double-valued view, and each passing vertex gets the new clique number in the surface's own
// label array. That number comes from the surface's running total, so it must be drawn before any
// label is written. Triangle labels follow from the vertex labels, which is why they are derived
// last.
enum class Property { distance, potential, curvature, color };
enum class Condition { greater, less, equal };

// The order must match the enumerators of Property, because choice_of casts the index it finds
// straight to the enum: "curvature" at index 2 becomes Property::curvature.
constexpr std::array<std::string_view, 4> kPropertyNames{"distance", "potential", "curvature", "color"};
// Bound to the order of Condition in the same way.
constexpr std::array<std::string_view, 3> kConditionNames{"greater", "less", "equal"};

// The match is exact, so case and length count. When nothing matches, out keeps the value it had.
template <class Choice, std::size_t N>
bool choice_of(const char* text, const std::array<std::string_view, N>& names, Choice& out) {
  if (text == nullptr) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) {
      out = static_cast<Choice>(i);
      return true;
    }
  }
  return false;
}

// Queued and shown on standard output alike.
void refuse(std::string_view lead, const char* text) {
  const std::string message = std::string(lead) + (text == nullptr ? "" : text) + "\n";
  // The text goes through "%s" because it holds the caller's own words, and a percent sign in them
  // must not be read as a format.
  warning_printf("%s", message.c_str());
  std::printf("%s", message.c_str());
}

// Equality is exact, with no tolerance. A value or threshold that is not a number fails all three
// tests, so such a vertex never joins the clique.
bool meets(double x, Condition condition, double threshold) {
  switch (condition) {
    case Condition::greater:
      return x > threshold;
    case Condition::less:
      return x < threshold;
    case Condition::equal:
      return x == threshold;
  }
  return false;
}

// The property's values widened to double; colours are whole numbers.
struct PropertyValues {
  // values_of fills at most one of the two spans, and an empty floats span sends at() and size()
  // to ints. With both empty the size is 0, so the loop below never calls at().
  std::span<const float> floats;
  std::span<const std::int32_t> ints;
  bool set = false;
  double at(std::size_t v) const { return floats.empty() ? ints[v] : floats[v]; }
  std::size_t size() const { return floats.empty() ? ints.size() : floats.size(); }
};

PropertyValues values_of(int handle, tk::surface_record& s, Property property) {
  const int n = s.vertex_count;
  switch (property) {
    case Property::distance:
      return {tk::held_floats(handle, s.distance, n), {}, s.distance_set != 0};
    case Property::potential:
      return {tk::held_floats(handle, s.potential, n), {}, s.potential_set != 0};
    case Property::curvature:
      return {tk::held_floats(handle, s.curvature, n), {}, s.curvature_set != 0};
    case Property::color:
      return {{}, tk::held_ints(handle, s.color, n), s.color_set != 0};
  }
  return {};
}

}  // namespace

int vq_make_surface_clique_by_property(const char* property, const char* condition, float threshold, int handle) {
  tk::surface_record* s = tk::checked_surface(handle);
  if (s == nullptr) return -1;
  Property which{};
  Condition test{};
  if (!choice_of(property, kPropertyNames, which)) {
    refuse("no surface property named ", property);
    return 0;
  }
  if (!choice_of(condition, kConditionNames, test)) {
    refuse("no conditional named ", condition);
    return 0;
  }
  if (!tk::surface_is_sound(handle, "vq_make_surface_clique_by_property")) return 0;
  // The raised total is itself the new clique's number: a surface with 4 cliques gets number 5.
  const int n = ++s->vertex_clique_total;
  const std::span<std::int32_t> clique = tk::labels_of(handle, s->vertex_count, "vertex_clique", s->vertex_clique);
  if (s->triangle_clique == nullptr) tk::zeroed_ints(handle, s->triangle_count, "triangle_clique", s->triangle_clique);
  const PropertyValues values = values_of(handle, *s, which);
  if (!values.set) {
    // The name can be printed as it stands, since choice_of has already refused a null one.
    warning_printf("surface does not have a %s array in vq_make_surface_clique_by_property\n", property);
    return 0;
  }
  // Colours are compared with the threshold truncated toward zero; as doubles
  // this needs no conversion that could overflow an int.
  const double bound = which == Property::color ? std::trunc(static_cast<double>(threshold)) : threshold;
  // A vertex that fails keeps the label it had, while one that passes loses any earlier clique
  // number to n.
  for (std::size_t v = 0; v < values.size(); ++v)
    if (meets(values.at(v), test, bound)) clique[v] = n;
  triangle_cliques_from_vertex_cliques(n, handle);
  return n;
}
