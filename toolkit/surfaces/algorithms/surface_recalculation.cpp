// Recalculating a surface, or the part of it near one clique, at another
// probe radius, resolution or atom expansion: a new surface is made from
// the atoms near the old one and cut down to the vertices near it.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/generation/molecule_spheres.h"
#include "toolkit/surfaces/generation/sphere_surfaces.h"
#include "toolkit/surfaces/object/surface_accessors.h"
#include "toolkit/surfaces/algorithms/surface_algorithms.h"
#include "toolkit/surfaces/cliques/surface_mesh_view.h"
#include "toolkit/surfaces/object/surface_object.h"
#include "toolkit/surfaces/subsets/surface_subsets.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace vlt::toolkit {

namespace {

// Rebuilds a surface with one setting changed and keeps only the part near the old one. The option
// and kind strings are checked first, then a copy of the molecule is stripped to the atoms around
// the reference vertices, a full surface is generated from it, and the vertices near the reference
// are marked as clique 1 and cut out as the result. The reference is the whole surface, or a
// subset of it when a positive clique is given. The probe radius is shared state that is changed
// only while the surface is generated. The short entry points at the end fix the option and take
// the resolution, molecule and kind from the surface itself.
enum class Recalculation { kProbeRadius, kResolution, kExpand };

constexpr float kAtomMargin = 5.0F;
// The grid made with this spacing serves only for its corners, which bound the kept atoms; no grid
// values are stored or read.
constexpr float kAtomGridSpacing = 0.5F;
constexpr std::size_t kLongestKindName = 30;

// The match is exact, including case. Any other text gives no value, which the caller reports with
// the list of valid options.
std::optional<Recalculation> recalculation_of(std::string_view option) {
  if (option == "probe_radius") return Recalculation::kProbeRadius;
  if (option == "resolution") return Recalculation::kResolution;
  if (option == "expand") return Recalculation::kExpand;
  return std::nullopt;
}

// Deletes what the recalculation made on the way, however it ends.
struct Intermediates {
  // In all three handles 0 means there is nothing to delete. A failed call may give a negative
  // number, so the caller sets the field back to 0 before it returns.
  int molecule_copy = 0;
  int reference_subset = 0;
  int full_surface = 0;
  Intermediates() = default;
  // A copy would hold the same handles, and both destructors would then delete the same objects.
  Intermediates(const Intermediates&) = delete;
  Intermediates& operator=(const Intermediates&) = delete;
  ~Intermediates() {
    if (full_surface != 0) vq_delete_surface(full_surface);
    if (reference_subset != 0) vq_delete_surface(reference_subset);
    if (molecule_copy != 0) vq_delete_molecule(molecule_copy);
  }
};

// Keeps in the copy only the atoms whose centre lies in the grid around the
// reference vertices. The radii are cut down with the coordinates, so that
// every kept atom keeps its own radius.
bool keep_atoms_near(int copy, const MeshView& reference) {
  plain_grid grid;
  if (grid_around_points(reference.vertices.data(), reference.vertex_count, kAtomMargin, kAtomMargin, kAtomMargin,
                         kAtomGridSpacing, &grid) != 1)
    return false;
  const std::optional<MoleculeSpheres> atoms = molecule_spheres(copy, true, nullptr);
  if (!atoms) return false;
  MoleculeSpheres kept;
  for (std::size_t i = 0; i < static_cast<std::size_t>(atoms->count); ++i) {
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
      const float c = atoms->coordinates[3 * i + static_cast<std::size_t>(axis)];
      // The box is half open: an atom exactly on the low corner is kept, one exactly on the high
      // corner is dropped.
      inside = inside && c >= grid_low_corner(grid, axis) && c < grid_high_corner(grid, axis);
    }
    if (!inside) continue;
    kept.coordinates.insert(kept.coordinates.end(), &atoms->coordinates[3 * i], &atoms->coordinates[3 * i] + 3);
    kept.radii.push_back(atoms->radii[i]);
    ++kept.count;
  }
  // Checked before any setter runs, so the copy is still unchanged when no atom is near.
  if (kept.count == 0) return false;
  // The atom number goes first, because the two setters after it receive bare pointers without a
  // length and the arrays now hold only kept.count atoms.
  vq_set_molecule_atom_number(kept.count, copy);
  vq_set_molecule_coordinates(kept.coordinates.data(), copy);
  vq_set_molecule_radii(kept.radii.data(), copy);
  return true;
}

// Adds value to each radius of the copy; a negative value shrinks them. It runs before
// keep_atoms_near, which reads the radii from the copy again and so carries the expanded ones
// over. A molecule without atoms counts as success here.
bool expand_radii(int copy, float value) {
  const std::optional<MoleculeSpheres> atoms = molecule_spheres(copy, true, nullptr);
  if (!atoms) return false;
  std::vector<float> radii = atoms->radii;
  for (float& radius : radii) radius += value;
  return radii.empty() || vq_set_molecule_radii(radii.data(), copy) == 1;
}

// Any kind other than "accessible" makes a molecular surface, so the caller must have checked the
// word already. Returns 0 when generation fails, which matches the empty handle in Intermediates.
int make_kind_surface(std::string_view kind, float resolution, int molecule) {
  int made = 0;
  const int result = kind == "accessible" ? vq_make_accessible_surface(resolution, molecule, &made)
                                          : vq_make_molecular_surface(resolution, molecule, &made);
  return result == 1 ? made : 0;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns -1 for a bad surface, 0 for a refused argument or a failed step, and 1 with the handle
// in new_surface. The arguments are checked before anything is created, and new_surface is set to
// 0 only after those checks, so an early refusal leaves it as it was.
int vq_recalculate_surface(int surface, int molecule, int clique, int* new_surface, float value, const char* option,
                           const char* kind) {
  const std::optional<tk::Recalculation> how = tk::recalculation_of(option != nullptr ? option : "");
  if (!how) {
    std::fputs("options for type of recalculation of surface are \"expand\" \"probe_radius\" and \"resolution\"\n",
               stdout);
    return 0;
  }
  const std::string_view surface_kind = kind != nullptr ? kind : "";
  if (surface_kind != "accessible" && surface_kind != "molecular") {
    std::fputs("options of types of surface to recalculate are \"accessible\" and \"molecular\"\n", stdout);
    return 0;
  }
  if (tk::checked_surface(surface) == nullptr) return -1;
  // Every option generates at a resolution derived from the surface's own.
  float r = 0.0F;
  if (vq_get_surface_resolution(&r, surface) != 1) {
    std::fputs("need to know surface resolution and it is not set!\n", stdout);
    return 0;
  }
  if (new_surface == nullptr) return 0;
  // The resolution is divided by the value.
  if (*how == tk::Recalculation::kResolution && !(value > 0.0F)) {
    warning_printf("vq_recalculate_surface: a resolution factor of %f is refused\n", static_cast<double>(value));
    return 0;
  }
  *new_surface = 0;
  // Every return from here on runs the destructor, so the later steps can simply return 0.
  tk::Intermediates made;
  // The expansion and the removal of atoms act on this copy, so the caller's molecule keeps its
  // radii and atoms.
  made.molecule_copy = vq_copy_molecule(molecule);
  if (made.molecule_copy <= 0) {
    made.molecule_copy = 0;
    return 0;
  }
  if (*how == tk::Recalculation::kExpand && !tk::expand_radii(made.molecule_copy, value)) return 0;
  int reference = surface;
  if (clique > 0) {
    made.reference_subset = subset_surface(clique, surface, "clique");
    if (made.reference_subset <= 0) {
      made.reference_subset = 0;
      return 0;
    }
    reference = made.reference_subset;
  }
  const std::optional<tk::MeshView> reference_mesh = tk::measured_mesh(reference, "vq_recalculate_surface");
  if (!reference_mesh || reference_mesh->vertex_count == 0) return 0;
  if (!tk::keep_atoms_near(made.molecule_copy, *reference_mesh)) return 0;

  // The probe radius setter takes no surface, so the change would affect later surfaces too. The
  // old value is kept for restoring and for the distance below.
  const float saved_probe = vq_get_surface_probe_radius();
  if (*how == tk::Recalculation::kProbeRadius) {
    vq_set_surface_probe_radius(value);
    std::printf("SET probe radius for surfacing to %f\n", static_cast<double>(value));
  } else if (*how == tk::Recalculation::kResolution) {
    // A value above 1 gives a smaller spacing: 1.0 divided by 2.0 is 0.5.
    r /= value;
  }
  made.full_surface = tk::make_kind_surface(surface_kind, r, made.molecule_copy);
  // Restored before the failure check, so that a failed generation does not leave the new radius
  // set.
  if (*how == tk::Recalculation::kProbeRadius) vq_set_surface_probe_radius(saved_probe);
  if (made.full_surface == 0) return 0;

  const float margin = tk::surfaces_state().selection_margin;
  // The reach must cover how far the new surface may lie from the old one. Expanding by 1.5 gives
  // 1.5 plus the margin. Going from a probe of 1.4 to 3.0 gives 1.6 plus the margin. For a
  // resolution change r is already divided, so value * r is the old resolution and half of it is
  // used.
  float distance = value + margin;
  if (*how == tk::Recalculation::kResolution) distance = value * r * 0.5F + margin;
  if (*how == tk::Recalculation::kProbeRadius) distance = value + margin - saved_probe;
  vq_select_surface_points_near(distance, reference, made.full_surface);
  // The selection above wrote 1 on the near vertices of the full surface, so clique 1 is the part
  // to keep.
  const int result = vq_make_surface_from_clique(1, made.full_surface);
  if (result <= 0) return 0;
  // Links the result to the original molecule, because the copy it was generated from is deleted
  // on return.
  vq_set_surface_molecule(molecule, result);
  *new_surface = result;
  return 1;
}

// Takes the molecule recorded on the surface as the source of the atoms and the surface's name as
// the kind. Both the resolution and the molecule must be set, or it warns and returns 0 before any
// recalculation.
int vq_recalculate_surface_by_type(int clique, const char* option, int surface, float value, int* new_surface) {
  if (tk::checked_surface(surface) == nullptr) return -1;
  if (vq_surface_resolution_is_set(surface) != 1) {
    warning_printf("cant find resolution for surface\n");
    return 0;
  }
  int molecule = 0;
  if (vq_get_surface_molecule(&molecule, surface) != 1) {
    warning_printf("cant find object source for surface\n");
    return 0;
  }
  const char* name = vq_get_surface_name_pointer(surface);
  // An unset, empty or over 30 character name falls back to "molecular". A shorter name is passed
  // on as it is, and vq_recalculate_surface refuses it unless it is one of the two kinds.
  const bool named = name != nullptr && vq_surface_name_is_set(surface) == 1 &&
                     std::strlen(name) <= tk::kLongestKindName && name[0] != '\0';
  const char* kind = named ? name : "molecular";
  std::printf("surface type is %s\n", kind);
  vq_recalculate_surface(surface, molecule, clique, new_surface, value, option, kind);
  return 1;
}

// Clique 0 selects the whole surface. Here value is a divisor, so 2.0 halves the spacing, and 0 or
// less is refused.
int vq_recalculate_surface_resolution(int surface, float value, int* new_surface) {
  return vq_recalculate_surface_by_type(0, "resolution", surface, value, new_surface);
}

int vq_recalculate_surface_expand(int surface, float value, int* new_surface) {
  return vq_recalculate_surface_by_type(0, "expand", surface, value, new_surface);
}

// Here value becomes the probe radius itself; it is not added to the current one.
int vq_recalculate_surface_probe_radius(int surface, float value, int* new_surface) {
  std::printf("here increment is %f\n", static_cast<double>(value));
  return vq_recalculate_surface_by_type(0, "probe_radius", surface, value, new_surface);
}

int vq_recalculate_clique_resolution(int clique, int surface, float value, int* new_surface) {
  return vq_recalculate_surface_by_type(clique, "resolution", surface, value, new_surface);
}

// Only the vertices of the given clique serve as the reference, for choosing the atoms and for
// cutting the result. A clique of 0 or less falls back to the whole surface.
int vq_recalculate_clique_expand(int clique, int surface, float value, int* new_surface) {
  return vq_recalculate_surface_by_type(clique, "expand", surface, value, new_surface);
}

int vq_recalculate_clique_probe_radius(int clique, int surface, float value, int* new_surface) {
  return vq_recalculate_surface_by_type(clique, "probe_radius", surface, value, new_surface);
}
