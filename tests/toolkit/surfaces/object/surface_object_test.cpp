/*
 * Follows surface objects through their life: creation, naming, growth of the record array,
 * copying, re-linking and deletion. A record holds plain pointers into arrays that are filed by
 * handle and tag, so the tests keep comparing record pointers with get_named_array. Handles stay
 * valid while records move, which is why records are looked up from the handle when needed. The
 * tests also need a state in which no surface exists yet, since some check the exact number of
 * surfaces or the first registration of the type.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace {

using surfaces_testing::make_surface_from_mesh;
using surfaces_testing::SurfacesTest;
namespace tk = vlt::toolkit;

// Later vq_printf calls with handle 0 print at standard level.
void print_standard() {
  const int handle = vq_make_molecule();
  vq_set_verbosity("standard", handle);
  vq_printf(handle, "%s", "");
}

std::string name_of(int surface) {
  // The reported length leaves out the terminator, so one more char is needed: "grid" reports 4
  // and takes 5.
  std::vector<char> buffer(static_cast<std::size_t>(vq_get_surface_name_length(surface)) + 1, 'x');
  if (vq_get_surface_name(buffer.data(), surface) != 1) return "<none>";
  return buffer.data();
}

TEST_F(SurfacesTest, AFreshSurfaceIsAllZeroAndNameless) {
  const int surface = vq_make_surface();
  ASSERT_NE(surface, 0);
  EXPECT_EQ(object_type_tag(surface), tk::kSurfaceTag);
  const tk::surface_record* record = tk::surface_record_of(surface);
  ASSERT_NE(record, nullptr);
  const tk::surface_record zero{};
  // Comparing raw bytes covers every field of the record without naming them.
  EXPECT_EQ(std::memcmp(record, &zero, sizeof zero), 0);
  char buffer[8] = "keep";
  EXPECT_EQ(vq_get_surface_name(buffer, surface), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(vq_get_surface_name_length(surface), 0);
  EXPECT_EQ(vq_surface_name_is_set(surface), 0);
  EXPECT_EQ(vq_get_surface_name_pointer(surface), nullptr);
}

TEST_F(SurfacesTest, ANameIsReplacedButNeverByAnEmptyOne) {
  const int surface = vq_make_surface();
  EXPECT_EQ(vq_set_surface_name("molecular", surface), 1);
  EXPECT_EQ(vq_set_surface_name("grid", surface), 1);
  // An empty or null name is refused with 0, and the name stored before it stays in place.
  EXPECT_EQ(vq_set_surface_name("", surface), 0);
  EXPECT_EQ(vq_set_surface_name(nullptr, surface), 0);
  EXPECT_EQ(name_of(surface), "grid");
  EXPECT_EQ(vq_get_surface_name_length(surface), 4);
  EXPECT_EQ(vq_surface_name_is_set(surface), 1);
  EXPECT_EQ(vq_get_surface_name_pointer(surface), get_named_array("name", surface));
  EXPECT_STREQ(vq_get_surface_name_pointer(surface), "grid");

  vq_set_verbosity("standard", surface);
  testing::internal::CaptureStdout();
  // The surface does have a name here, so the 0 and the message come from the null destination
  // alone.
  EXPECT_EQ(vq_get_surface_name(nullptr, surface), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "NULL character pointer sent to vq_get_surface_name\n");
}

TEST_F(SurfacesTest, RecordsSurviveTheGrowthOfTheirArray) {
  // More surfaces than one growth step holds: the record array moves.
  std::vector<int> surfaces;
  for (int i = 0; i < 150; ++i) {
    surfaces.push_back(vq_make_surface());
    vq_set_surface_name(std::to_string(i).c_str(), surfaces.back());
    vq_set_surface_vertex_count(i, surfaces.back());
  }
  for (int i = 0; i < 150; ++i) {
    int count = -1;
    EXPECT_EQ(name_of(surfaces[static_cast<std::size_t>(i)]), std::to_string(i));
    // The first surface has its count set to 0 and the getter still returns 1, whereas a surface
    // whose count was never set gives 0. Being set is thus recorded apart from the value.
    ASSERT_EQ(vq_get_surface_vertex_count(&count, surfaces[static_cast<std::size_t>(i)]), 1);
    EXPECT_EQ(count, i);
  }
  // The surface state keeps its own pointer to the record array. It must follow the object
  // system's base when growth moves the array, or lookups would read the old place.
  EXPECT_EQ(tk::surfaces_state().surface_records, tk::foundation_state().objects.types[5].base);
  EXPECT_EQ(object_type_count(tk::kSurfaceTag), 150);
}

TEST_F(SurfacesTest, ACopyOwnsEveryArrayOfItsOwn) {
  const int source = make_surface_from_mesh(surfaces_testing::octahedron());
  vq_set_surface_name("molecular", source);
  vq_set_surface_resolution(0.5F, source);
  vq_set_surface_uniform_color(7, source);
  ASSERT_EQ(make_edge_list(source), 1);
  ASSERT_EQ(make_triangle_edges(source), 1);
  int edges = 0;
  ASSERT_EQ(vq_get_surface_edge_count(&edges, source), 1);
  // The octahedron has 8 triangles with 3 edges each, hence 24 values. They are copied out now
  // because the pointer belongs to the source, which is deleted below.
  const std::vector<int> triangle_edges(vq_get_surface_triangle_edges_pointer(source),
                                        vq_get_surface_triangle_edges_pointer(source) + 24);
  std::vector<int> triangles(24);
  ASSERT_EQ(vq_get_surface_triangles(triangles.data(), source), 1);

  const int copy = vq_copy_surface(source);
  ASSERT_NE(copy, 0);
  // The source goes first, so that everything read afterwards has to come from the copy's own
  // arrays.
  ASSERT_EQ(vq_delete_surface(source), 1);

  const tk::surface_record* record = tk::surface_record_of(copy);
  ASSERT_NE(record, nullptr);
  // Each link must equal the array filed under the copy's handle; a pointer carried over from the
  // source would differ. The normals are expected too, although this test sets none itself: they
  // come with make_surface_from_mesh.
  const std::array<std::pair<const void*, const char*>, 7> links = {{{record->name, "name"},
                                                                     {record->vertices, "vertices"},
                                                                     {record->triangles, "triangles"},
                                                                     {record->normals, "normals"},
                                                                     {record->color, "color"},
                                                                     {record->edge_list, "edge_list"},
                                                                     {record->triangle_edges, "triangle_edges"}}};
  for (const auto& [pointer, tag] : links) {
    EXPECT_NE(pointer, nullptr) << tag;
    EXPECT_EQ(pointer, get_named_array(tag, copy)) << tag;
  }
  EXPECT_EQ(name_of(copy), "molecular");
  int copied_edges = 0;
  EXPECT_EQ(vq_get_surface_edge_count(&copied_edges, copy), 1);
  EXPECT_EQ(copied_edges, edges);
  EXPECT_EQ(std::vector<int>(record->triangle_edges, record->triangle_edges + 24), triangle_edges);
  std::vector<int> copied(24);
  ASSERT_EQ(vq_get_surface_triangles(copied.data(), copy), 1);
  EXPECT_EQ(copied, triangles);
  int color = 0;
  EXPECT_EQ(vq_get_surface_color_element(&color, 5, copy), 1);
  EXPECT_EQ(color, 7);
}

TEST_F(SurfacesTest, ReLinkingFindsArraysByTagWhateverTheFlags) {
  const int surface = make_surface_from_mesh(surfaces_testing::tetrahedron());
  const std::vector<int> cliques = {1, 1, 2, 2};
  ASSERT_EQ(vq_set_surface_vertex_clique(cliques.data(), surface), 1);
  tk::surface_record* record = tk::surface_record_of(surface);
  record->vertex_clique_total = 0;  // cleared cliques keep their array
  // Links are cut by hand while the arrays stay filed under their tags, which leaves re-linking
  // only the tags to go by.
  record->vertex_clique = nullptr;
  record->vertices = nullptr;
  EXPECT_EQ(relink_surface_arrays(surface), 1);
  record = tk::surface_record_of(surface);
  EXPECT_EQ(record->vertex_clique, get_named_array("vertex_clique", surface));
  EXPECT_NE(record->vertex_clique, nullptr);
  EXPECT_EQ(record->vertices, get_named_array("vertices", surface));
  // A tag without an array gives a null link, and re-linking leaves the clique total at 0 even
  // though the clique array is found again.
  EXPECT_EQ(record->potential, nullptr);
  EXPECT_EQ(record->vertex_clique_total, 0);
}

TEST_F(SurfacesTest, DeleteTakesOnlyLiveSurfaces) {
  print_standard();
  const int molecule = vq_make_molecule();
  const int surface = vq_make_surface();
  // Deleting answers 0 for an unknown handle, a handle of another type and a surface already
  // deleted. The other calls below answer -1 or null for a dead handle.
  EXPECT_EQ(vq_delete_surface(987654), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_delete_surface(molecule), 0);  // a molecule is no surface
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegitimate handle!: " + std::to_string(molecule) + "\n");
  // The refused delete must leave the molecule itself alive.
  EXPECT_NE(tk::molecule_record_of(molecule), nullptr);

  EXPECT_EQ(vq_delete_surface(surface), 1);
  EXPECT_EQ(vq_delete_surface(surface), 0);
  print_standard();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_set_surface_name("grid", surface), -1);
  EXPECT_EQ(vq_get_surface_name_pointer(surface), nullptr);
  EXPECT_EQ(vq_copy_surface(surface), -1);
  EXPECT_EQ(relink_surface_arrays(surface), -1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("illegitimate handle!: " + std::to_string(surface) + "\n"), std::string::npos);
}

TEST_F(SurfacesTest, TheTypeIsRegisteredOnceByTheFirstSurface) {
  // Holds only if each test starts with a fresh state, whatever ran before it. The type is
  // registered on demand by the first vq_make_surface, and the second surface joins the same type,
  // giving a count of 2.
  EXPECT_EQ(tk::surfaces_state().surface_type_registered, 0);
  vq_make_surface();
  EXPECT_EQ(tk::surfaces_state().surface_type_registered, 1);
  vq_make_surface();
  EXPECT_EQ(object_type_count(tk::kSurfaceTag), 2);
}

}  // namespace
