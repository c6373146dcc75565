// vq_calculate_area: the set-up of one calculation (switches, the
// process-wide settings, the atoms, the Gaussians and their table, the
// sphere points, the proximity grid), the passes over the atoms, and the
// results handed to the object.

#include "toolkit/surfaces/area/area_calculation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/objects/standard_output.h"
#include "toolkit/grids/proximity/proximity_grid.h"
#include "toolkit/grids/spheres/sphere_mapping.h"
#include "toolkit/molecules/atoms/element_codes.h"
#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/molecules/object/molecule_object.h"
#include "toolkit/surfaces/area/area_object.h"
#include "toolkit/surfaces/area/area_run.h"
#include "toolkit/surfaces/area/area_work_arrays.h"
#include "toolkit/surfaces/state/surfaces_state.h"

namespace vlt::toolkit {

namespace {

// Fills one AreaRun step by step and then runs the passes over the atoms on it. read_atoms has to
// come first among the helpers, because prepare_gaussians and build_grid read the radii and
// letters it leaves in the run. The object's own values go through process-wide settings, so a
// value it leaves unset can come from an earlier calculation. A helper that returns false ends the
// calculation before the passes run and before the total is set.
constexpr float kGaussianCloseCutoff = 10.0F;  // Angstrom^2
constexpr float kDiscreteCloseCutoff = 4.0F;
// Negative, so that a hydrogen left out differs from an atom whose radius is truly 0. The test for
// a zero radius in prepare_gaussians does not catch it, which is why left_out is asked there as
// well.
constexpr float kHydrogenMarkerRadius = -3.0F;
constexpr char kCarbonLetter = 'C';
constexpr char kUnknownLetter = 'U';
// alpha = kExponentNumerator / ((p + r)^2 kappa), kappa = (4 pi / (3 S))^(2/3).
constexpr double kExponentNumerator = 10.44661081647967;
constexpr double kPi = 3.141592653589793;

// The grid lists reach this far beyond each enlarged sphere, so that a point
// finds every atom that may bury it through its nearest node.
constexpr float kGaussianGridReach = 1.5F;
// With nodes 1.4 apart a point lies at most half a cell diagonal from its nearest node, 1.4 *
// sqrt(3) / 2 = 1.21, which the reach of 1.5 covers. Widening this spacing means checking the
// reach again.
constexpr float kGaussianGridSpacing = 1.4F;
constexpr float kDiscreteGridReach = 1.1F;
constexpr float kDiscreteGridSpacing = 1.6F;
constexpr float kGridMargin = 2.0F;

constexpr const char* kNoMolecule = "No molecule associated with area handle \n";
constexpr const char* kNoCoordinates = "Area object has molecule with no coordinates!\n";
// Used twice: when the molecule yields no radii at all, and in the Gaussian kind when all of them
// are 0.
constexpr const char* kNoRadii = "there are no atoms of non-zero radii! radii must be assigned\n";

// Returns false so that a caller can print and give up in one statement.
bool refuse(const char* line) {
  write_standard_output(line);
  return false;
}

// The callers compare the length of the span they got with the length they asked for. Those
// lengths are at least 1, since a molecule of no atoms is turned away earlier, so an empty span
// counts as a failure.
bool refuse_size(const char* array) {
  print_standard_output("area calculation: the array %s would be too large\n", array);
  return false;
}

// A value stays in force for every later calculation, on any object, until
// another object that sets it is calculated.
void copy_module_settings(const area_record& object, area_module_settings& settings) {
  if (object.tessellation_set != 0) settings.tessellation = object.tessellation;
  if (object.probe_radius_set != 0) settings.probe_radius = object.probe_radius;
  if (object.lookup_scale_set != 0) settings.lookup_scale = object.lookup_scale;
  if (object.burial_threshold_set != 0) settings.burial_threshold = object.burial_threshold;
  if (object.gaussian_scale_set != 0) settings.gaussian_scale = object.gaussian_scale;
}

// Letters 'H' mark the hydrogens left out; with hydrogens kept every atom
// is a carbon. A molecule whose codes cannot be derived has none marked.
bool read_letters(AreaRun& run, int molecule) {
  // This array is kept under the molecule's handle, unlike the other work arrays, which are kept
  // under the area object's handle.
  const std::span<char> letters = area_work_array<char>(molecule, kAreaElementLetters, run.n);
  if (letters.size() != static_cast<std::size_t>(run.n)) return refuse_size(kAreaElementLetters);
  if (run.include_hydrogens) {
    std::fill(letters.begin(), letters.end(), kCarbonLetter);
  } else if (vq_get_molecule_element(letters.data(), molecule) != 1) {
    // The first query failed, so the elements are assigned on the molecule itself and the query is
    // made once more. If that fails too, the letters become 'U', which differs from the 'H' of a
    // hydrogen left out.
    vq_assign_molecule_elements(molecule);
    if (vq_get_molecule_element(letters.data(), molecule) != 1) std::fill(letters.begin(), letters.end(), kUnknownLetter);
  }
  run.letters = letters;
  return true;
}

// Leaves positions, radii, squared enlarged radii and marks in the run. The letters are read first
// because the loop over the radii already asks which atoms are left out.
bool read_atoms(AreaRun& run, int molecule) {
  if (!read_letters(run, molecule)) return false;
  // Widened to 64 bits so that products such as 3 * n here and 3 * points * n in prepare_points do
  // not overflow an int.
  const std::int64_t n = run.n;
  const std::span<float> positions = area_work_array<float>(run.handle, kAreaPositions, 3 * n);
  if (positions.size() != static_cast<std::size_t>(3 * n)) return refuse_size(kAreaPositions);
  if (vq_get_molecule_coordinates(positions.data(), molecule) != 1) return refuse(kNoCoordinates);
  run.positions = positions;

  // This changes the molecule, not just the run: radii assigned here are there for later users of
  // it.
  if (vq_molecule_radii_pointer(molecule) == nullptr) assign_radii_by_element(molecule);
  const std::span<float> radii = area_work_array<float>(run.handle, kAreaRadii, n);
  if (radii.size() != static_cast<std::size_t>(n)) return refuse_size(kAreaRadii);
  // Without radii, and none to be had from the elements, nothing is measured.
  if (vq_get_molecule_radii(radii.data(), molecule) != 1) return refuse(kNoRadii);
  // The marker goes into the area object's working copy, so the molecule keeps its real hydrogen
  // radii.
  for (int i = 0; i < run.n; ++i)
    if (left_out(run, i)) radii[static_cast<std::size_t>(i)] = kHydrogenMarkerRadius;
  run.radii = radii;

  run.squared_radii = area_work_array<float>(run.handle, kAreaSquaredRadii, n);
  run.marks = area_work_array<int>(run.handle, kAreaMarks, n);
  if (run.squared_radii.size() != radii.size() || run.marks.size() != radii.size()) return refuse_size(kAreaMarks);
  for (std::size_t i = 0; i < radii.size(); ++i) {
    // A radius of 1.7 with a probe of 1.4 gives 3.1 and a square of 9.61. A left-out hydrogen
    // gives -3 + 1.4 = -1.6 and a square of 2.56, so the square no longer shows that the atom is
    // left out.
    const float enlarged = run.probe + radii[i];
    run.squared_radii[i] = enlarged * enlarged;
  }
  // No atom has index -1, so at the start no mark matches an atom.
  std::fill(run.marks.begin(), run.marks.end(), -1);
  return true;
}

// Needs the squared radii from read_atoms. Sets the force work space, one exponent per atom and
// the look-up table with its step.
bool prepare_gaussians(AreaRun& run) {
  const std::int64_t n = run.n;
  if (run.forces) {
    // Twice the length of the result: hand_over_forces passes on the first 3 * n values. The
    // radial array below is likewise 2 * n long with n values handed over.
    run.forces_work = area_work_array<float>(run.handle, kAreaForces, 6 * n, true);
    if (run.forces_work.size() != static_cast<std::size_t>(6 * n)) return refuse_size(kAreaForces);
  }
  if (run.radial) {
    run.radial_work = area_work_array<float>(run.handle, kAreaRadialForces, 2 * n, true);
    if (run.radial_work.size() != static_cast<std::size_t>(2 * n)) return refuse_size(kAreaRadialForces);
  }
  const double ratio = 4.0 * kPi / (3.0 * run.gaussian_scale);
  // With S = 4 pi / 3 the ratio and kappa are both 1, and an atom with a squared enlarged radius
  // of 9.61 gets alpha = 10.4466 / 9.61 = 1.087.
  const double kappa = ratio == 0.0 ? 0.0 : std::pow(ratio, 2.0 / 3.0);
  const std::span<float> exponents = area_work_array<float>(run.handle, kAreaExponents, n);
  if (exponents.size() != static_cast<std::size_t>(n)) return refuse_size(kAreaExponents);
  int with_radius = 0;
  float alpha_max = 0.0F;
  for (int i = 0; i < run.n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const float r = run.radii[at];
    // Left-out hydrogens count here too, their radius being -3. A molecule of nothing else
    // therefore passes the test below with alpha_max still 0.
    if (r != 0.0F) ++with_radius;
    const float alpha = r == 0.0F || left_out(run, i)
                            ? 0.0F
                            : static_cast<float>(kExponentNumerator / (run.squared_radii[at] * kappa));
    exponents[at] = alpha;
    if (alpha > alpha_max) alpha_max = alpha;
  }
  run.exponents = exponents;
  if (with_radius == 0) return refuse(kNoRadii);
  area_exp_table& table = surfaces_state().area_table;
  // The table is shared by all calculations and may have been built for a larger exponent than
  // alpha_max. The step has to come from this call, since tau and q belong to the table as it
  // stands.
  const auto step = prepare_area_table(table, alpha_max, run.gaussian_scale);
  if (!step) {
    print_standard_output("area calculation: no look-up table for a Gaussian exponent of %g\n",
                          static_cast<double>(alpha_max));
    return false;
  }
  run.table = &table;
  run.step = *step;
  return true;
}

// Returns false when there are no directions or an array cannot be had. The arrays for saved dots
// are requested only when the object asked to save points.
bool prepare_points(AreaRun& run, const area_record& object, area_module_settings& settings) {
  // The flag comes from the object but the level from the settings. The two agree because
  // copy_module_settings has already copied a level that is set.
  run.directions = area_point_set(run.handle, object.tessellation_set != 0, settings);
  if (run.directions.empty()) return false;
  // The directions are a flat run of x, y, z, so the built-in set of 486 numbers gives 162 points.
  const auto points = static_cast<std::int64_t>(run.directions.size() / 3);
  const std::int64_t n = run.n;
  vq_set_area_sphere_points(static_cast<int>(points), run.handle);
  // These arrays have room for the points of one sphere, not of the whole molecule.
  run.point_index = area_work_array<int>(run.handle, kAreaPointIndex, points);
  run.point_heads = area_work_array<int>(run.handle, kAreaPointHeads, points);
  run.kept_points = area_work_array<float>(run.handle, kAreaKeptPoints, 3 * points);
  if (run.point_index.size() != static_cast<std::size_t>(points) || run.point_heads.size() != run.point_index.size() ||
      run.kept_points.size() != 3 * run.point_index.size())
    return refuse_size(kAreaKeptPoints);
  if (run.gaussian) {
    run.kept_densities = area_work_array<float>(run.handle, kAreaKeptDensities, points);
    if (run.kept_densities.size() != run.point_index.size()) return refuse_size(kAreaKeptDensities);
  }
  if (!run.save) return true;
  // Sized for the case that no point is buried: 162 points on 1000 atoms take 3 * 162 * 1000 =
  // 486000 floats.
  run.dots = area_work_array<float>(run.handle, kAreaDots, 3 * points * n);
  if (run.dots.size() != static_cast<std::size_t>(3 * points * n)) return refuse_size(kAreaDots);
  if (run.gaussian) {
    run.strengths = area_work_array<float>(run.handle, kAreaDotStrengths, points * n);
    if (run.strengths.size() != static_cast<std::size_t>(points * n)) return refuse_size(kAreaDotStrengths);
  }
  run.saved_index = area_work_array<int>(run.handle, kAreaSavedIndex, n, true);
  if (run.saved_index.size() != static_cast<std::size_t>(n)) return refuse_size(kAreaSavedIndex);
  return true;
}

// Hydrogens left out get no sphere in the grid whatever the probe radius,
// so they never enter a node list.
bool build_grid(AreaRun& run) {
  const float reach = run.gaussian ? kGaussianGridReach : kDiscreteGridReach;
  std::vector<float> grid_radii(static_cast<std::size_t>(run.n));
  for (int i = 0; i < run.n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // A carbon of radius 1.7 with a probe of 1.4 reaches 4.6 in the Gaussian kind. Without the
    // fixed -1, a left-out hydrogen with a probe of 2 would get -3 + 2 + 1.5 = 0.5 and so a
    // sphere.
    grid_radii[at] = left_out(run, i) ? -1.0F : run.radii[at] + run.probe + reach;
  }
  // The grid is cleared before the arrays named on the object, perhaps from an earlier
  // calculation, are put into it; clearing it afterwards would lose the pointer.
  run.grid = plain_grid{};
  run.grid.integers = static_cast<std::int32_t*>(get_named_array(kAreaProximityHeads, run.handle));
  auto* list = static_cast<std::int32_t*>(get_named_array(kAreaProximityList, run.handle));
  const int built = make_proximity_grid(run.handle, run.positions.data(), grid_radii.data(), run.n, 0.0F, &run.grid,
                                        run.gaussian ? kGaussianGridSpacing : kDiscreteGridSpacing, kGridMargin,
                                        kSphereKindCoordinates, &list);
  // Filled before the result is tested, so that the early return for no spheres still leaves one
  // head of 0 per atom.
  run.atom_heads.assign(static_cast<std::size_t>(run.n), 0);
  if (built != 1) {
    // No sphere at all: nothing to look up. Spheres but no grid: the grid
    // was refused, and an area without neighbours would be wrong.
    if (std::none_of(grid_radii.begin(), grid_radii.end(), [](float r) { return r > 0.0F; })) return true;
    return refuse("area calculation: no proximity grid could be built for the atoms\n");
  }
  // The builder may change the list pointer, so the span is made after the call. Its length comes
  // from the bytes in use, with a negative answer taken as 0.
  run.list = {list, static_cast<std::size_t>(std::max(array_used_bytes(run.handle, list), 0)) / sizeof(std::int32_t)};
  // A failed look-up puts all heads back to 0, the same state as when there is no grid.
  if (proximity_lookup(run.positions.data(), run.n, &run.grid, kSphereKindCoordinates, run.atom_heads.data()) != 1)
    std::fill(run.atom_heads.begin(), run.atom_heads.end(), 0);
  return true;
}

// Must run only after prepare_gaussians: first() needs the work arrays at full length, and a
// discrete run never requests them even when forces are switched on.
void hand_over_forces(const AreaRun& run) {
  const auto n = static_cast<std::size_t>(run.n);
  if (run.forces) append_area_atom_force_values(run.forces_work.first(3 * n), run.handle);
  if (run.radial) append_area_radial_force_values(run.radial_work.first(n), run.handle);
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_calculate_area(int handle) {
  const tk::area_record* found = tk::checked_area(handle);
  if (found == nullptr) return 0;
  // A copy, so the switches stay the same throughout the run and do not depend on the record
  // staying in place. Results go to the live object through its handle.
  const tk::area_record object = *found;

  tk::AreaRun run;
  run.handle = handle;
  const int kind = object.smoothing_set != 0 ? object.smoothing : 1;
  run.gaussian = kind != 0;
  run.cutoff2 = run.gaussian ? tk::kGaussianCloseCutoff : tk::kDiscreteCloseCutoff;
  run.forces = object.forces_set != 0 && object.forces >= 1;
  // Radial forces need the ordinary forces as well, so run.forces has to be set first.
  run.radial = object.radial_forces_set != 0 && object.radial_forces >= 1 && run.forces;
  run.save = object.save_points != 0;
  if (run.save) tk::write_standard_output("set to save points\n");

  tk::area_module_settings& settings = tk::surfaces_state().area_settings;
  // This happens before the molecule is checked, so a calculation that is then refused has still
  // changed the settings for later ones.
  tk::copy_module_settings(object, settings);
  // Read straight from the object, so unlike the probe radius this choice does not carry over to
  // other objects.
  run.include_hydrogens = object.include_hydrogens_set != 0 && object.include_hydrogens != 0;
  run.probe = static_cast<float>(settings.probe_radius);
  run.threshold = static_cast<float>(settings.burial_threshold);
  run.lookup_scale = settings.lookup_scale;
  run.gaussian_scale = settings.gaussian_scale;

  if (object.molecule_set == 0) {
    tk::refuse(tk::kNoMolecule);
    return 0;
  }
  const int molecule = object.molecule;
  if (tk::molecule_record_of(molecule) == nullptr) {
    vq_printf(0, "illegitimate handle!: %d\n", molecule);
    return 0;
  }
  // A count below 1 is refused here, which lets the later steps rely on at least one atom.
  if (vq_get_molecule_atom_number(&run.n, molecule) != 1 || run.n < 1 ||
      vq_molecule_coordinates_pointer(molecule) == nullptr) {
    tk::refuse(tk::kNoCoordinates);
    return 0;
  }

  if (!tk::read_atoms(run, molecule)) return 0;
  if (run.gaussian && !tk::prepare_gaussians(run)) return 0;
  if (!tk::prepare_points(run, object, settings)) return 0;
  if (!tk::build_grid(run)) return 0;
  tk::area_atom_passes(run);

  vq_set_area_total(static_cast<float>(run.total), handle);
  // The discrete kind has no force arrays to hand over, whatever the force switches say.
  if (kind == 1) tk::hand_over_forces(run);
  return 0;
}
