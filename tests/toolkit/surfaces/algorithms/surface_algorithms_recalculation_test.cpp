/*
 * Exercises rebuilding a surface from an existing one, given an option (expand, probe radius or
 * resolution), an amount and a kind of surface. The tests work from the full call, through the
 * by-type call that looks up resolution, molecule and kind on the surface itself, to shortcuts
 * that fix the option. Refusals are told apart by printed text or by the last queued warning.
 * Successful rebuilds are measured on single atoms at the origin, where the expected radius is
 * known and each vertex can be checked by its distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "surface_algorithms_testing.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/object/surface_object.h"

namespace surfaces_testing {
namespace {

using SurfaceRecalculation = SurfaceAlgorithms;

const std::string kOptionsMessage =
    "options for type of recalculation of surface are \"expand\" \"probe_radius\" and \"resolution\"\n";
const std::string kKindsMessage = "options of types of surface to recalculate are \"accessible\" and \"molecular\"\n";

// The surface has no resolution, yet a bad option or kind prints only its own message, so those
// are reported ahead of the missing resolution. The handle starts at 5 so that a write by a
// refused call would show.
TEST_F(SurfaceRecalculation, RefusedOptionsKindsAndMissingResolution) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.6F}});
  const int surface = vq_make_surface();
  int out = 5;
  struct Case {
    const char* option;
    const char* kind;
    std::string message;
  };
  // Option names are matched by case: "Resolution" is refused like an unknown word. The last case
  // has a valid option and kind, which is what lets it reach the resolution check.
  const std::vector<Case> cases = {
      {"radius", "molecular", kOptionsMessage},
      {"Resolution", "molecular", kOptionsMessage},
      {"expand", "solvent", kKindsMessage},
      {"probe_radius", "molecular", "need to know surface resolution and it is not set!\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_recalculate_surface(surface, molecule, 0, &out, 1.0F, c.option, c.kind), 0) << c.option;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.option;
    EXPECT_EQ(out, 5);
  }
}

TEST_F(SurfaceRecalculation, ResolutionFactorMustBePositive) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.6F}});
  const int surface = vq_make_surface();
  // With a resolution in place, the refusal below comes from the factor of 0 and not from a
  // missing setting.
  vq_set_surface_resolution(0.5F, surface);
  int out = 5;
  EXPECT_EQ(vq_recalculate_surface(surface, molecule, 0, &out, 0.0F, "resolution", "molecular"), 0);
  EXPECT_EQ(last_warning(), "vq_recalculate_surface: a resolution factor of 0.000000 is refused\n");
  EXPECT_EQ(out, 5);
}

// The two lookups are met in turn: first nothing is set, then the resolution is set and the absent
// molecule is what stops the call. Swapping the lookups would change the first warning.
TEST_F(SurfaceRecalculation, ByTypeNeedsResolutionAndMolecule) {
  const int surface = vq_make_surface();
  int out = 0;
  EXPECT_EQ(vq_recalculate_surface_by_type(0, "expand", surface, 1.0F, &out), 0);
  EXPECT_EQ(last_warning(), "cant find resolution for surface\n");
  vq_set_surface_resolution(0.5F, surface);
  EXPECT_EQ(vq_recalculate_surface_by_type(0, "expand", surface, 1.0F, &out), 0);
  EXPECT_EQ(last_warning(), "cant find object source for surface\n");
}

// A named surface's name is the kind; an unknown one stops the
// recalculation after the shortcut's and the kind's lines, with 1.
TEST_F(SurfaceRecalculation, ShortcutsPassThroughByType) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.6F}});
  const int surface = vq_make_surface();
  vq_set_surface_resolution(0.5F, surface);
  vq_set_surface_molecule(molecule, surface);
  vq_set_surface_name("pocket", surface);
  int out = 0;
  const std::string tail = "surface type is pocket\n" + kKindsMessage;
  struct Shortcut {
    int (*call)(int, float, int*);
    std::string first;
  };
  // Only the probe-radius shortcut for whole surfaces prints a line of its own before the shared
  // tail; its clique counterpart below does not.
  const std::vector<Shortcut> surface_shortcuts = {
      {vq_recalculate_surface_resolution, ""},
      {vq_recalculate_surface_expand, ""},
      {vq_recalculate_surface_probe_radius, "here increment is 2.000000\n"}};
  for (const Shortcut& s : surface_shortcuts) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.call(surface, 2.0F, &out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), s.first + tail);
  }
  // The clique forms take the clique number as an extra first argument, here 1.
  for (auto* call : {vq_recalculate_clique_resolution, vq_recalculate_clique_expand,
                     vq_recalculate_clique_probe_radius}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(call(1, surface, 2.0F, &out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), tail);
  }
  // A name longer than 30 characters is not taken as a kind.
  vq_set_surface_name("a name much longer than thirty characters", surface);
  // The kind falls back to "molecular". The option "radius" is deliberately invalid, so the call
  // ends right after printing the type and no surface has to be built.
  testing::internal::CaptureStdout();
  vq_recalculate_surface_by_type(0, "radius", surface, 2.0F, &out);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "surface type is molecular\n" + kOptionsMessage);
}

// Largest distance of a vertex from the sphere of the given radius about the origin. It is 0 for a
// surface without vertices, so a small value alone does not show that anything was built.
float largest_radius_error(int surface, float radius) {
  const std::vector<float> v = vertices_of(surface);
  float worst = 0.0F;
  for (std::size_t i = 0; i < v.size(); i += 3)
    worst = std::fmax(worst, std::fabs(std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]) - radius));
  return worst;
}

TEST_F(SurfaceRecalculation, ExpandAndProbeRadiusOfOneAtom) {
  const int molecule = make_test_molecule({{0, 0, 0, 1.6F}});
  int surface = 0;
  ASSERT_EQ(vq_make_molecular_surface(0.5F, molecule, &surface), 1);
  ASSERT_GT(vertex_count_of(surface), 0);
  EXPECT_LT(largest_radius_error(surface, 1.6F), 0.05F);

  testing::internal::CaptureStdout();
  int expanded = 0;
  // Expanding by 0.5 adds to the atom's radius: 1.6 + 0.5 = 2.1, the sphere tested below.
  const int expand_result = vq_recalculate_surface_expand(surface, 0.5F, &expanded);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(expand_result, 1);
  ASSERT_GT(expanded, 0);
  EXPECT_GT(vertex_count_of(expanded), 0);
  EXPECT_LT(largest_radius_error(expanded, 2.1F), 0.05F);
  // The new surface must name the caller's molecule as its source, not the enlarged working copy
  // it was built from.
  int source = 0;
  ASSERT_EQ(vq_get_surface_molecule(&source, expanded), 1);
  EXPECT_EQ(source, molecule);

  // A lone atom's molecular surface does not change with the probe; the
  // generators' probe radius is given back.
  testing::internal::CaptureStdout();
  int reprobed = 0;
  const int probe_result = vq_recalculate_surface(surface, molecule, 0, &reprobed, 0.9F, "probe_radius", "molecular");
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(probe_result, 1);
  // Other lines may be printed during the rebuild, so the message is searched for instead of
  // compared whole.
  EXPECT_NE(printed.find("SET probe radius for surfacing to 0.900000\n"), std::string::npos);
  EXPECT_FLOAT_EQ(vq_get_surface_probe_radius(), 1.4F);
  ASSERT_GT(reprobed, 0);
  EXPECT_LT(largest_radius_error(reprobed, 1.6F), 0.05F);
  // Twice the resolution: more vertices on the same sphere.
  testing::internal::CaptureStdout();
  int finer = 0;
  const int finer_result = vq_recalculate_surface_resolution(surface, 2.0F, &finer);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(finer_result, 1);
  ASSERT_GT(finer, 0);
  EXPECT_GT(vertex_count_of(finer), 2 * vertex_count_of(surface));
  EXPECT_LT(largest_radius_error(finer, 1.6F), 0.05F);

  // Only near a clique: the cap x > 1 of the original, expanded by 0.5, is
  // kept within 0.5 + 1 of that cap.
  const std::vector<float> v = vertices_of(surface);
  // Flags the vertices with x > 1 as clique 1 and leaves the others at 0; the sphere reaches x =
  // 1.6, so the cap is a small part of it.
  std::vector<int> cap;
  for (std::size_t i = 0; i < v.size(); i += 3) cap.push_back(v[i] > 1.0F ? 1 : 0);
  vq_set_surface_vertex_clique(cap.data(), surface);
  testing::internal::CaptureStdout();
  int near_cap = 0;
  const int cap_result = vq_recalculate_clique_expand(1, surface, 0.5F, &near_cap);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(cap_result, 1);
  ASSERT_GT(near_cap, 0);
  const std::vector<float> kept = vertices_of(near_cap);
  ASSERT_FALSE(kept.empty());
  // A kept vertex lies at most 1.5 from a cap vertex, whose x exceeds 1, so its own x exceeds 1 -
  // 1.5 = -0.5; the extra 0.1 is slack. The full expanded sphere reaches about x = -2.1, so its
  // far side has to be gone, as the smaller vertex count also shows.
  for (std::size_t i = 0; i < kept.size(); i += 3) EXPECT_GT(kept[i], 1.0F - 1.5F - 0.1F);
  EXPECT_LT(vertex_count_of(near_cap), vertex_count_of(expanded));

  // The given molecule is untouched by the copy's expansion and cut.
  std::vector<float> radius(1);
  vq_get_molecule_radii(radius.data(), molecule);
  EXPECT_FLOAT_EQ(radius[0], 1.6F);
}

// The atoms far from the surface are dropped from the copy; every kept
// atom keeps its own radius.
TEST_F(SurfaceRecalculation, DroppedAtomsTakeTheirRadiiWithThem) {
  const int lone = make_test_molecule({{0, 0, 0, 1.6F}});
  int surface = 0;
  ASSERT_EQ(vq_make_molecular_surface(0.5F, lone, &surface), 1);
  // The far atom comes first on purpose. Dropping it moves the kept atom from index 1 to 0; if the
  // radii did not move too, that atom would take 3.0 and expand to 3.5 instead of 1.6 + 0.5 = 2.1.
  const int molecule = make_test_molecule({{100, 0, 0, 3.0F}, {0, 0, 0, 1.6F}});
  testing::internal::CaptureStdout();
  int expanded = 0;
  const int result = vq_recalculate_surface(surface, molecule, 0, &expanded, 0.5F, "expand", "molecular");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, 1);
  EXPECT_LT(largest_radius_error(expanded, 2.1F), 0.05F);
  // Atoms are dropped from the copy alone, so the caller's molecule still has both.
  int atoms = 0;
  vq_get_molecule_atom_number(&atoms, molecule);
  EXPECT_EQ(atoms, 2);
}

TEST_F(SurfaceRecalculation, MolecularSurfaceExtreme) {
  // A lone sphere has no pocket.
  const int lone = make_test_molecule({{0, 0, 0, 1.6F}});
  EXPECT_FLOAT_EQ(vq_molecular_surface_extreme(lone), 0.0F);
  // Three spheres in a triangle leave concave grooves between them.
  const int pair = make_test_molecule({{-2, 0, 0, 1.6F}, {2, 0, 0, 1.6F}, {0, 3.2F, 0, 1.6F}});
  // The centres are 4 and about 3.77 apart, so spheres of diameter 3.2 leave gaps of 0.8 and 0.57.
  // A probe of radius 1.4 cannot pass through these, and the concave surface it leaves there
  // counts as negative.
  EXPECT_LT(vq_molecular_surface_extreme(pair), 0.0F);
}

}  // namespace
}  // namespace surfaces_testing
