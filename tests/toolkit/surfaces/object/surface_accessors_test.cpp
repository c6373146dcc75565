/*
 * Runs the surface accessors against real surface objects, checking return codes, bounds and what
 * stays untouched after a refusal. A table wraps the accessors of each array family in callables
 * that speak float, so two tests can put all families through one scenario. The remaining tests
 * cover rules of single families, the scalar fields and bad handles. Throughout, 1 means done, 0
 * means refused or not set on a valid surface, and -1 or a null pointer means the handle is no
 * surface. Counts have to be set before arrays, because they size and validate them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace {

using surfaces_testing::make_surface_from_mesh;
using surfaces_testing::SurfacesTest;
namespace tk = vlt::toolkit;

// One array family seen through its accessors, values as floats.
struct Family {
  // Also the name under which the array is filed, so it is passed to get_named_array as it stands.
  const char* tag;
  // Tells which count gives the number of items: triangles if true, vertices if false.
  bool per_triangle;
  // Values per vertex or triangle, so a family holds the item count times this many values.
  int per_item;
  std::function<int(const std::vector<float>&, int)> set;
  // For the two clique families this is the getter of the clique total, which serves as a flag
  // because the first store raises it from 0 to 1.
  std::function<int(int)> is_set;
  std::function<int(std::vector<float>&, int)> get;
  // Writes the output only when the accessor returns 1, so a sentinel put there beforehand
  // survives a refusal.
  std::function<int(float*, int, int)> get_element;
  std::function<int(float, int, int)> set_element;
  std::function<const void*(int)> pointer;
};

// Converts between the float values of the table and the element type of a family. The tests use
// small whole numbers, which pass through float and int without loss.
template <class T>
std::vector<T> as(const std::vector<float>& values) {
  return std::vector<T>(values.begin(), values.end());
}

// Builds one row by pasting the field name into the accessor names. pointer_call is a whole
// expression that must use the name h, since it is expanded inside the last lambda, where h is the
// surface handle. The whole-array getter reads into a buffer of the family's own type and then
// overwrites out whatever the result was, so after a 0 the contents of out mean nothing.
#define FAMILY(field, T, per_triangle, per_item, is_set_call, pointer_call)                                    \
  Family {                                                                                                    \
    #field, per_triangle, per_item,                                                                           \
        [](const std::vector<float>& v, int h) { return vq_set_surface_##field(as<T>(v).data(), h); },        \
        [](int h) { return is_set_call(h); },                                                                 \
        [](std::vector<float>& out, int h) {                                                                  \
          std::vector<T> buffer(out.size());                                                                  \
          const int result = vq_get_surface_##field(buffer.data(), h);                                        \
          out.assign(buffer.begin(), buffer.end());                                                           \
          return result;                                                                                      \
        },                                                                                                    \
        [](float* out, int i, int h) {                                                                        \
          T value{};                                                                                          \
          const int result = vq_get_surface_##field##_element(&value, i, h);                                  \
          if (result == 1) *out = static_cast<float>(value);                                                  \
          return result;                                                                                      \
        },                                                                                                    \
        [](float value, int i, int h) { return vq_set_surface_##field##_element(static_cast<T>(value), i, h); }, \
        [](int h) -> const void* { return pointer_call; }                                                     \
  }

std::vector<Family> families() {
  return {
      FAMILY(vertices, float, false, 3, vq_surface_vertices_is_set, vq_get_surface_vertices_pointer(h)),
      FAMILY(triangles, int, true, 3, vq_surface_triangles_is_set, vq_get_surface_triangles_pointer(h)),
      FAMILY(normals, float, false, 3, vq_surface_normals_is_set, vq_get_surface_normals_pointer(h)),
      FAMILY(face_normals, float, true, 3, vq_surface_face_normals_is_set, get_named_array("face_normals", h)),
      FAMILY(distance, float, false, 1, vq_surface_distance_is_set, vq_get_surface_distance_pointer(h)),
      FAMILY(potential, float, false, 1, vq_surface_potential_is_set, vq_get_surface_potential_pointer(h)),
      FAMILY(curvature, float, false, 1, vq_surface_curvature_is_set, vq_get_surface_curvature_pointer(h)),
      FAMILY(atoms, int, false, 1, vq_surface_atoms_is_set, vq_get_surface_atoms_pointer(h)),
      FAMILY(color, int, false, 1, vq_surface_color_is_set, vq_get_surface_color_pointer(h)),
      FAMILY(vertex_clique, int, false, 1, vq_get_surface_vertex_clique_total, vq_get_surface_vertex_clique_pointer(h)),
      FAMILY(triangle_clique, int, true, 1, vq_get_surface_triangle_clique_total,
             vq_get_surface_triangle_clique_pointer(h)),
      FAMILY(vertex_flood, int, false, 1, vq_surface_vertex_flood_is_set, vq_get_surface_vertex_flood_pointer(h)),
      FAMILY(triangle_flood, int, true, 1, vq_surface_triangle_flood_is_set, vq_get_surface_triangle_flood_pointer(h)),
  };
}
#undef FAMILY

// Values for a family on a surface with 6 vertices and 8 triangles: small
// whole numbers, which are vertex numbers for the triangles.
std::vector<float> values_for(const Family& family) {
  const int n = (family.per_triangle ? 8 : 6) * family.per_item;
  std::vector<float> values;
  // The values cycle through 1, 0, 5, 4, 3, 2, so neighbours differ and a shifted copy would show.
  // None exceeds 5, which keeps them valid as triangle corners on 6 vertices. The triangles family
  // gets 8 * 3 = 24 of them, a per-vertex scalar gets 6.
  for (int i = 0; i < n; ++i) values.push_back(static_cast<float>((i * 5 + 1) % 6));
  return values;
}

// Makes a surface that has counts but no arrays. Either count may be 0, which the tests use to
// provoke refusals.
int counted_surface(int vertices, int triangles) {
  const int surface = vq_make_surface();
  vq_set_surface_vertex_count(vertices, surface);
  vq_set_surface_triangle_count(triangles, surface);
  return surface;
}

TEST_F(SurfacesTest, EveryFamilyStoresCopiesAndIndexesItsValues) {
  for (const Family& family : families()) {
    SCOPED_TRACE(family.tag);
    const int surface = counted_surface(6, 8);
    std::vector<float> out(values_for(family).size(), -7.0F);
    float element = -7.0F;
    // With both counts set but nothing stored, every accessor must refuse. An element can be set
    // only after a whole store has made the array.
    EXPECT_EQ(family.is_set(surface), 0);
    EXPECT_EQ(family.get(out, surface), 0);
    EXPECT_EQ(family.get_element(&element, 0, surface), 0);
    EXPECT_EQ(family.set_element(1.0F, 0, surface), 0);
    EXPECT_EQ(family.pointer(surface), nullptr);  // the element setter made no array

    const std::vector<float> values = values_for(family);
    ASSERT_EQ(family.set(values, surface), 1);
    EXPECT_EQ(family.is_set(surface), 1);
    ASSERT_EQ(family.get(out, surface), 1);
    EXPECT_EQ(out, values);
    // Element indices count single values, not vertices or triangles: the vertices family has 6 *
    // 3 = 18 values, so its last index is 17 and 18 is refused.
    const int last = static_cast<int>(values.size()) - 1;
    EXPECT_EQ(family.get_element(&element, last, surface), 1);
    EXPECT_EQ(element, values.back());
    EXPECT_EQ(family.get_element(&element, last + 1, surface), 0);
    EXPECT_EQ(family.get_element(&element, -1, surface), 0);
    EXPECT_EQ(family.set_element(4.0F, last + 1, surface), 0);
    // Index 2 held 5 before, so reading back 4 proves the write. 4 is also a valid vertex number
    // here, which the triangles family requires.
    EXPECT_EQ(family.set_element(4.0F, 2, surface), 1);
    EXPECT_EQ(family.get_element(&element, 2, surface), 1);
    EXPECT_EQ(element, 4.0F);

    // Stored again, the family keeps one array under its tag.
    const void* first = family.pointer(surface);
    EXPECT_EQ(first, get_named_array(family.tag, surface));
    ASSERT_EQ(family.set(values, surface), 1);
    EXPECT_EQ(family.pointer(surface), first);
    // Both element types take 4 bytes. For vertices that is 18 * 4 = 72 bytes, and the size must
    // not grow with the second store.
    EXPECT_EQ(named_array_bytes(surface, first), static_cast<int>(4 * values.size()));
  }
}

TEST_F(SurfacesTest, AWholeStoreNeedsTheCountThatSizesIt) {
  for (const Family& family : families()) {
    SCOPED_TRACE(family.tag);
    // The other count set, the sizing one 0.
    const bool by_triangles = family.per_triangle && std::string(family.tag) != "triangle_clique";
    const int surface = by_triangles ? counted_surface(6, 0) : counted_surface(0, 8);
    // The setter receives only a pointer and no length. 48 values are more than the 24 of the
    // largest family here, so the buffer is never too short.
    EXPECT_EQ(family.set(std::vector<float>(48, 0.0F), surface), 0);
    EXPECT_EQ(family.is_set(surface), 0);
    EXPECT_EQ(get_named_array(family.tag, surface), nullptr);
  }
}

TEST_F(SurfacesTest, VerticesFollowTheCountOfTheMoment) {
  const int surface = vq_make_surface();
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9};
  // Without a vertex count the store is refused and no array is left behind.
  EXPECT_EQ(vq_set_surface_vertices(xyz.data(), surface), 0);
  EXPECT_EQ(get_named_array("vertices", surface), nullptr);
  vq_set_surface_vertex_count(4, surface);
  ASSERT_EQ(vq_set_surface_vertices(xyz.data(), surface), 1);
  // 4 vertices * 3 coordinates * 4 bytes make 48, and the last valid index is 11, the z of the
  // fourth vertex.
  EXPECT_EQ(named_array_bytes(surface, vq_get_surface_vertices_pointer(surface)), 48);
  float z = 0.0F;
  EXPECT_EQ(vq_get_surface_vertices_element(&z, 11, surface), 1);
  EXPECT_EQ(z, 9.0F);
  EXPECT_EQ(vq_get_surface_vertices_element(&z, 12, surface), 0);

  // A larger count than the array was stored with: nothing reads past it.
  vq_set_surface_vertex_count(5, surface);
  std::vector<float> out(15, -1.0F);
  EXPECT_EQ(vq_get_surface_vertices(out.data(), surface), 0);
  EXPECT_EQ(vq_get_surface_vertices_pointer(surface), nullptr);
  // Index 13 would fit a count of 5, which implies 15 values, but the array holds only 12. The
  // element getter must go by what was stored as well as by the count.
  EXPECT_EQ(vq_get_surface_vertices_element(&z, 13, surface), 0);
  EXPECT_EQ(out[0], -1.0F);
}

TEST_F(SurfacesTest, TrianglesNameOnlyVerticesThatExist) {
  const int surface = counted_surface(4, 2);
  // With 4 vertices the valid numbers are 0 to 3. The bad corner comes last, so the check has to
  // cover the whole input, and a refused store must leave no array.
  const std::vector<int> outside = {0, 1, 2, 0, 2, 4};
  EXPECT_EQ(vq_set_surface_triangles(outside.data(), surface), 0);
  const std::vector<int> negative = {0, 1, 2, -1, 2, 3};
  EXPECT_EQ(vq_set_surface_triangles(negative.data(), surface), 0);
  EXPECT_EQ(vq_surface_triangles_is_set(surface), 0);
  EXPECT_EQ(get_named_array("triangles", surface), nullptr);

  const std::vector<int> inside = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(vq_set_surface_triangles(inside.data(), surface), 1);
  // The element setter checks the value as well as the index: slot 5 is valid, but 4 and -1 name
  // no vertex.
  EXPECT_EQ(vq_set_surface_triangles_element(4, 5, surface), 0);
  EXPECT_EQ(vq_set_surface_triangles_element(-1, 5, surface), 0);
  EXPECT_EQ(vq_set_surface_triangles_element(3, 5, surface), 1);
  int corner = 0;
  EXPECT_EQ(vq_get_surface_triangles_element(&corner, 5, surface), 1);
  EXPECT_EQ(corner, 3);

  // Fewer vertices later: the triangles are no longer handed out whole.
  vq_set_surface_vertex_count(3, surface);
  std::vector<int> out(6, -5);
  // The stored corners include 3, which no longer exists once the count is 3. The check is
  // repeated on reading, and the output buffer stays as it was.
  EXPECT_EQ(vq_get_surface_triangles_pointer(surface), nullptr);
  EXPECT_EQ(vq_get_surface_triangles(out.data(), surface), 0);
  EXPECT_EQ(out[0], -5);
}

TEST_F(SurfacesTest, CliqueStoresRaiseOnlyAZeroTotal) {
  const int surface = make_surface_from_mesh(surfaces_testing::tetrahedron());
  const std::vector<int> labels = {1, 2, 3, 4};
  ASSERT_EQ(vq_set_surface_vertex_clique(labels.data(), surface), 1);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(surface), 1);
  // The total is written straight into the record to stand for a real clique count. Storing labels
  // again, whole or by element, must not put it back to 1.
  tk::surface_record_of(surface)->vertex_clique_total = 4;
  ASSERT_EQ(vq_set_surface_vertex_clique(labels.data(), surface), 1);
  EXPECT_EQ(vq_set_surface_vertex_clique_element(3, 0, surface), 1);
  EXPECT_EQ(vq_get_surface_vertex_clique_total(surface), 4);

  ASSERT_EQ(vq_set_surface_triangle_clique(labels.data(), surface), 1);
  EXPECT_EQ(vq_get_surface_triangle_clique_total(surface), 1);
  // The triangle count alone is not enough for this store; a vertex count of 0 makes it fail.
  const int no_vertices = counted_surface(0, 4);
  EXPECT_EQ(vq_set_surface_triangle_clique(labels.data(), no_vertices), 0);
}

TEST_F(SurfacesTest, UniformColourAndScalars) {
  const int surface = counted_surface(3, 1);
  // Colour 0 is a real colour: the array counts as set although all its values are zero. Filling
  // the buffer with 9 first shows that the zeros were copied out.
  ASSERT_EQ(vq_set_surface_uniform_color(0, surface), 1);
  EXPECT_EQ(vq_surface_color_is_set(surface), 1);
  std::vector<int> colors(3, 9);
  ASSERT_EQ(vq_get_surface_color(colors.data(), surface), 1);
  EXPECT_EQ(colors, std::vector<int>(3, 0));
  EXPECT_EQ(vq_set_surface_uniform_color(2, counted_surface(0, 1)), 0);

  const int fresh = vq_make_surface();
  int count = -3;
  float resolution = -3.0F;
  // Getters of unset scalars return 0 and leave the output alone, so the -3 sentinels survive.
  EXPECT_EQ(vq_get_surface_vertex_count(&count, fresh), 0);
  EXPECT_EQ(vq_get_surface_resolution(&resolution, fresh), 0);
  EXPECT_EQ(count, -3);
  EXPECT_EQ(vq_surface_molecule_is_set(fresh), 0);
  EXPECT_EQ(vq_set_surface_resolution(0.25F, fresh), 1);
  EXPECT_EQ(vq_set_surface_molecule(-8, fresh), 1);  // any value is accepted
  EXPECT_EQ(vq_set_surface_triangle_count(11, fresh), 1);
  int molecule = 0;
  EXPECT_EQ(vq_get_surface_resolution(&resolution, fresh), 1);
  EXPECT_EQ(vq_get_surface_molecule(&molecule, fresh), 1);
  EXPECT_EQ(vq_get_surface_triangle_count(&count, fresh), 1);
  EXPECT_EQ(resolution, 0.25F);
  EXPECT_EQ(molecule, -8);
  EXPECT_EQ(count, 11);
  // The two counts are tracked separately: setting the triangle count leaves the vertex count
  // unset.
  EXPECT_EQ(vq_surface_triangle_count_is_set(fresh), 1);
  EXPECT_EQ(vq_surface_vertex_count_is_set(fresh), 0);
}

TEST_F(SurfacesTest, BadHandlesGiveMinusOneOrNull) {
  // A molecule at standard verbosity prints once before the capture starts, so that the later
  // handle messages are shown. It serves again below as a live handle of the wrong type.
  const int printer = vq_make_molecule();
  vq_set_verbosity("standard", printer);
  vq_printf(printer, "%s", "");
  const int bad = 424242;
  const float xyz[3] = {0, 0, 0};
  int out = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_set_surface_vertex_count(3, bad), -1);
  EXPECT_EQ(vq_get_surface_vertex_count(&out, bad), -1);
  EXPECT_EQ(vq_set_surface_vertices(xyz, bad), -1);
  EXPECT_EQ(vq_get_surface_potential_pointer(bad), nullptr);
  EXPECT_EQ(vq_set_surface_uniform_color(1, bad), -1);
  EXPECT_EQ(vq_get_surface_triangle_clique_total(printer), -1);  // a molecule is no surface
  const std::string printed = testing::internal::GetCapturedStdout();
  // Several calls print during this capture, so the text is searched for each message instead of
  // being compared whole.
  EXPECT_NE(printed.find("illegitimate handle!: 424242\n"), std::string::npos);
  EXPECT_NE(printed.find("illegitimate handle!: " + std::to_string(printer) + "\n"), std::string::npos);
}

}  // namespace
