/*
 * Checks the binary form of a surface by writing one to a temporary file, reading it back and
 * comparing the two. full_surface builds an octahedron with its optional arrays set, written turns
 * a handle into bytes, and read_back turns bytes into a new handle, or 0 when the stream is
 * refused. The tests look at single words of the record, compare a copy with its source, and feed
 * in shortened or edited streams. A refusal has to give handle 0 and leave the number of surface
 * objects unchanged, and in the larger tests it must also raise the error count.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "surface_meshes.h"
#include "surfaces_fixture.h"
#include "tests/support/stream_words.h"
#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/topology/surface_topology.h"

namespace {

using surfaces_testing::make_surface_from_mesh;
using surfaces_testing::SurfacesTest;
namespace tk = vlt::toolkit;
using Bytes = vlt_test::StreamBytes;

// Four bytes of object number, then a fixed record of 224 bytes, which is 56 words of four bytes.
// The array table lies past this offset.
constexpr std::size_t kRecordEnd = 4 + 224;

Bytes written(int handle) {
  tk::OwnedFile file(std::tmpfile());
  EXPECT_EQ(vq_write_surface(file.get(), handle), 1);
  // C requires a repositioning call between writing and reading the same stream, and the read has
  // to start at the first byte.
  std::rewind(file.get());
  Bytes bytes;
  // c is an int so that EOF stays distinct from a data byte of 255.
  for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get()))
    bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// Reads the stream as a caller does: after the object number.
int read_back(const Bytes& bytes) {
  tk::OwnedFile file(std::tmpfile());
  // An empty vector may hand out a null pointer, so nothing is written for it.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Besides skipping the object number, the seek switches the stream from writing to reading. A
  // stream cut to four bytes leaves the reader at the end of the file.
  std::fseek(file.get(), 4, SEEK_SET);
  return vq_read_surface(file.get());
}

using vlt_test::with_word;
using vlt_test::word;

// An octahedron with every property family and every derived table.
int full_surface() {
  const int s = make_surface_from_mesh(surfaces_testing::octahedron());
  vq_set_surface_name("molecular", s);
  vq_set_surface_resolution(0.375F, s);
  vq_set_surface_molecule(1234, s);
  std::vector<float> per_vertex;
  std::vector<int> labels;
  for (int v = 0; v < 6; ++v) {
    // The values run from -1.0 to 1.5 in steps of 0.5, and the labels run 0, 1, 2, 0, 1, 2.
    per_vertex.push_back(0.5F * static_cast<float>(v) - 1.0F);
    labels.push_back(v % 3);
  }
  std::vector<float> face_normals(24);
  std::vector<int> triangle_labels;
  for (int t = 0; t < 8; ++t) {
    // Gives triangle t a unit normal along axis t % 3. For t = 4 this sets element 13, the y
    // component of its triple.
    face_normals[static_cast<std::size_t>(3 * t + t % 3)] = 1.0F;
    triangle_labels.push_back(t % 2 + 1);
  }
  vq_set_surface_face_normals(face_normals.data(), s);
  vq_set_surface_potential(per_vertex.data(), s);
  // One element changes before each of the next two calls, so the three arrays differ and a stream
  // that swapped them would fail. They begin -1, -0.5, then 7, -0.5, then 7, -3.
  per_vertex[0] = 7.0F;
  vq_set_surface_distance(per_vertex.data(), s);
  per_vertex[1] = -3.0F;
  vq_set_surface_curvature(per_vertex.data(), s);
  vq_set_surface_atoms(labels.data(), s);
  vq_set_surface_color(labels.data(), s);
  vq_set_surface_vertex_flood(labels.data(), s);
  vq_set_surface_triangle_flood(triangle_labels.data(), s);
  vq_set_surface_vertex_clique(labels.data(), s);
  vq_set_surface_triangle_clique(triangle_labels.data(), s);
  tk::surface_record_of(s)->vertex_clique_total = 2;
  tk::surface_record_of(s)->triangle_clique_total = 2;
  make_vertex_triangles(s);
  make_vertex_vertices(s);
  make_edge_list(s);
  make_triangle_edges(s);
  make_triangle_triangles(s);
  return s;
}

// The bytes of a set array, found by its tag, its length from the counts.
Bytes array_bytes(int handle, const char* tag, std::size_t bytes) {
  const auto* data = static_cast<const unsigned char*>(get_named_array(tag, handle));
  // A missing array gives an empty result, which the size check on the source surface reports.
  if (data == nullptr) return {};
  return Bytes(data, data + bytes);
}

TEST_F(SurfacesTest, TheStreamLaysTheRecordOutWordByWord) {
  const int s = full_surface();
  const Bytes bytes = written(s);
  // Stops the test if the record is incomplete, since the word reads below would run past the end.
  ASSERT_GT(bytes.size(), kRecordEnd);
  // The object number is 5, stored with its lowest byte first.
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  struct Expected {
    int word;
    std::int32_t value;
  };
  const tk::surface_record& r = *tk::surface_record_of(s);
  // Words left out of this list are not checked. Word 32 holds the bit pattern of the float 0.375,
  // hence the cast, and words 43 and 45 both carry the neighbour count.
  const std::vector<Expected> expected = {
      {1, 1}, {2, 6},  {3, 1},  {5, 1},  {6, 8},  {7, 1},  {9, 1},  {11, 1},         {13, 1},
      {15, 1}, {17, 1}, {19, 1}, {21, 1}, {23, 1}, {25, 1}, {27, 1}, {29, 2},        {31, 2},
      {32, std::bit_cast<std::int32_t>(0.375F)}, {33, 1}, {34, 1234}, {35, 1}, {37, 1}, {39, 1},
      {41, 1}, {43, r.vertex_vertices_count}, {45, r.vertex_vertices_count}, {46, 0}, {47, 0}, {48, 0},
      {49, 0}, {51, 1}, {53, 12}, {54, 0}, {55, 0}};
  for (const Expected& e : expected) EXPECT_EQ(word(bytes, e.word), e.value) << "word " << e.word;
  EXPECT_EQ(r.vertex_vertices_count, 24);  // each octahedron edge from both ends
}

TEST_F(SurfacesTest, AStreamedSurfaceKeepsEveryFamily) {
  const int s = full_surface();
  // A copy by value keeps the fields and array addresses as they were before the read.
  const tk::surface_record source = *tk::surface_record_of(s);
  const Bytes bytes = written(s);
  const int back = read_back(bytes);
  ASSERT_NE(back, 0);
  // With the same handle back, the comparisons below would only compare the surface with itself.
  ASSERT_NE(back, s);
  const tk::surface_record& r = *tk::surface_record_of(back);

  const std::vector<std::pair<const std::int32_t*, const std::int32_t*>> words = {
      {&r.name_set, &source.name_set}, {&r.vertex_count, &source.vertex_count}, {&r.triangle_count,
      &source.triangle_count}, {&r.vertex_clique_total, &source.vertex_clique_total},
      {&r.triangle_clique_total, &source.triangle_clique_total}, {&r.molecule, &source.molecule},
      {&r.vertex_vertices_count, &source.vertex_vertices_count}, {&r.edge_count, &source.edge_count},
      {&r.triangle_edges_set, &source.triangle_edges_set}, {&r.face_normals_set, &source.face_normals_set}};
  for (const auto& [read, kept] : words) EXPECT_EQ(*read, *kept);
  EXPECT_EQ(r.resolution, 0.375F);
  std::vector<char> name(16);
  ASSERT_EQ(vq_get_surface_name(name.data(), back), 1);
  EXPECT_STREQ(name.data(), "molecular");

  const std::size_t v = 6;
  const std::size_t t = 8;
  // Sizes are in bytes and follow from 6 vertices, 8 triangles and 12 edges. Three four-byte
  // values take 12 bytes, vertex_triangles has one entry per triangle corner (24), an index has
  // one entry more than there are vertices, and an edge takes 16 bytes.
  const std::vector<std::pair<const char*, std::size_t>> arrays = {
      {"vertices", 12 * v},          {"triangles", 12 * t},         {"normals", 12 * v},
      {"face_normals", 12 * t},      {"potential", 4 * v},          {"distance", 4 * v},
      {"curvature", 4 * v},          {"atoms", 4 * v},              {"color", 4 * v},
      {"vertex_flood", 4 * v},       {"triangle_flood", 4 * t},     {"vertex_clique", 4 * v},
      {"triangle_clique", 4 * t},    {"vertex_triangles", 12 * t},  {"vertex_triangles_index", 4 * (v + 1)},
      {"vertex_vertices", 4 * 24},   {"vertex_vertices_index", 4 * (v + 1)},
      {"triangle_triangles", 12 * t}, {"triangle_edges", 12 * t},  {"edge_list", 16 * 12}};
  for (const auto& [tag, size] : arrays) {
    SCOPED_TRACE(tag);
    const Bytes kept = array_bytes(s, tag, size);
    ASSERT_EQ(kept.size(), size);
    EXPECT_EQ(array_bytes(back, tag, size), kept);
  }
  // Every pointer is the new surface's own array, not an address read.
  EXPECT_EQ(static_cast<const void*>(r.edge_list), get_named_array("edge_list", back));
  EXPECT_EQ(r.potential, vq_get_surface_potential_pointer(back));
  EXPECT_NE(r.potential, source.potential);
  EXPECT_EQ(r.name, get_named_array("name", back));
}

TEST_F(SurfacesTest, ATruncatedStreamLeavesNoSurface) {
  const int s = full_surface();
  const Bytes bytes = written(s);
  const int surfaces = object_type_count(tk::kSurfaceTag);
  const int errors = error_count();
  // Every cut inside the record, then a spread of cuts through the table.
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 4; cut <= kRecordEnd; ++cut) cuts.push_back(cut);
  // 7 is not a multiple of 4, so these cuts fall at changing offsets inside a word and not only
  // between words.
  for (std::size_t cut = kRecordEnd + 1; cut < bytes.size(); cut += 7) cuts.push_back(cut);
  cuts.push_back(bytes.size() - 1);
  for (const std::size_t cut : cuts) {
    EXPECT_EQ(read_back(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))), 0) << cut;
    // A read that fails part of the way must not leave its half-built surface registered.
    EXPECT_EQ(object_type_count(tk::kSurfaceTag), surfaces) << cut;
  }
  EXPECT_GT(error_count(), errors);
}

TEST_F(SurfacesTest, AnInconsistentStreamIsRefused) {
  const int s = full_surface();
  const Bytes bytes = written(s);
  struct Case {
    const char* what;
    int word;
    std::int32_t value;
  };
  // The true counts are 6 vertices, 8 triangles, 12 edges and 24 neighbours, so several cases miss
  // by just one. 0x10000000 triangles of 12 bytes would need 3221225472 bytes, more than a signed
  // 32-bit size can hold.
  const std::vector<Case> cases = {
      {"a flag of 2", 5, 2},
      {"a negative vertex count", 2, -1},
      {"more vertices than the arrays hold", 2, 7},
      {"fewer vertices than the triangles name", 2, 5},
      {"more triangles than the arrays hold", 6, 9},
      {"a huge triangle count", 6, 0x10000000},
      {"more edges than the list holds", 53, 13},
      {"fewer edges than the triangles name", 53, 11},
      {"vertex neighbour counts that differ", 45, 11},
      {"a flagged array the table lacks", 15, 1},
  };
  const int surfaces = object_type_count(tk::kSurfaceTag);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes edited = with_word(bytes, c.word, c.value);
    if (c.word == 15) {
      // The same surface without a potential array, its flag then raised.
      const int bare = make_surface_from_mesh(surfaces_testing::octahedron());
      // In the full surface this flag is already 1, so raising it there would change nothing.
      edited = with_word(written(bare), c.word, c.value);
      vq_delete_surface(bare);
    }
    // Taken after the bare surface is made and deleted, so that only the read below can raise it.
    const int errors = error_count();
    EXPECT_EQ(read_back(edited), 0);
    EXPECT_EQ(object_type_count(tk::kSurfaceTag), surfaces);
    EXPECT_GT(error_count(), errors);
  }
  // The untouched stream still reads.
  EXPECT_NE(read_back(bytes), 0);
}

TEST_F(SurfacesTest, TrianglesThatNameMissingVerticesAreRefused) {
  const int s = make_surface_from_mesh(surfaces_testing::tetrahedron());
  Bytes bytes = written(s);
  // The first corner of the triangle array: find it by its value in the table.
  const auto* corners = static_cast<const unsigned char*>(get_named_array("triangles", s));
  // The whole first triangle is the search pattern, because a single small index could easily
  // match somewhere else.
  const Bytes pattern(corners, corners + 12);
  // Starting past the record keeps its counts and flags from being taken for the triangle.
  const auto at = std::search(bytes.begin() + kRecordEnd, bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  *at = 4;  // vertex 4 of a surface of 4
  const int surfaces = object_type_count(tk::kSurfaceTag);
  EXPECT_EQ(read_back(bytes), 0);
  EXPECT_EQ(object_type_count(tk::kSurfaceTag), surfaces);
}

}  // namespace
