// The docking function: a Gaussian overlap score of every target-ligand
// atom pair, largest (1 per pair) when the atoms are exactly their two
// radii apart.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <span>
#include <string>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/energies/docking_radii.h"

namespace vlt::toolkit {

namespace {

// Radii below this take no part in the score.
constexpr float kSmallestRadius = 0.01f;
// Pairs this close (squared, A^2) count as coincident and are skipped.
constexpr float kCoincidentSquared = 0.001f;

// A named array of the handle's table for one call, freed at its end.
template <class T>
class WorkArray {
 public:
  // At least one element is requested even for a count of 0, so that a null data_ here means the
  // allocation failed and not that the set is empty. count_ keeps the real length, so span() is
  // empty in that case.
  WorkArray(int handle, int count, const char* name)
      : handle_(handle),
        data_(static_cast<T*>(malloc_Z_array(handle, std::max(count, 1), sizeof(T), name, nullptr))),
        count_(static_cast<std::size_t>(std::max(count, 0))) {}
  // None yet: one may be adopted later.
  explicit WorkArray(int handle) : handle_(handle), data_(nullptr), count_(0) {}
  ~WorkArray() {
    if (data_ != nullptr) free_Z_array(handle_, data_);
  }
  // A copy would hold the same pointer, and both destructors would free it.
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  std::span<T> span() const { return {data_, count_}; }
  // Takes over an array of the same table, such as the table of the file.
  void adopt(T* data, int count) {
    // The array held so far is freed before the new one is stored, so adopting the pointer already
    // held would leave it dangling.
    if (data_ != nullptr) free_Z_array(handle_, data_);
    data_ = data;
    count_ = static_cast<std::size_t>(std::max(count, 0));
  }

 private:
  int handle_;
  T* data_;
  std::size_t count_;
};

struct Side {
  std::span<const pdb_atom_record> records;
  const float* radii;  // may be null when the table gives them
  const char* name;    // "target" or "ligand"
};

// Null records empty the side, but null radii do not: whether they matter depends on the radius
// mode, which readable() checks later.
Side side_of(const pdb_atom_record* records, const float* radii, int count, const char* name) {
  const std::size_t n = records == nullptr ? 0 : static_cast<std::size_t>(std::max(count, 0));
  return {{records, n}, radii, name};
}

void print_banner(int handle) {
  vq_printf(handle, "%s", "+--------------------------------------------------+\n");
  vq_printf(handle, "%s", "|--------------------------------------------------|\n");
  vq_printf(handle, "%s", "|--Docking Function Evaluation---------------------|\n");
  vq_printf(handle, "%s", "|--------------------------------------------------|\n");
  vq_printf(handle, "%s", "|--------------------------------------------------|\n");
}

// Returns 0 when no entry matches. The name is copied to a string first because the matcher takes
// a terminated C string. radius may be null when only the match itself is of interest, as in
// radii_passed_in.
int match_record(int handle, const pdb_atom_record& record, std::span<atomic_radius_entry> table, double* radius) {
  const std::string name(field_text(record.atom_name));
  return match_docking_radius(handle, name.c_str(), table.data(), static_cast<int>(table.size()), radius);
}

// An atom without a match is no failure: it gets kDefaultDockingRadius on either side and a
// warning is queued. The default is set again after a miss, so the result does not depend on what
// the matcher left in radius.
void radii_from_table(int handle, const Side& side, std::span<atomic_radius_entry> table, std::span<float> radii) {
  for (std::size_t k = 0; k < side.records.size(); ++k) {
    double radius = kDefaultDockingRadius;
    if (match_record(handle, side.records[k], table, &radius) == 0) {
      const std::string name(field_text(side.records[k].atom_name));
      warning_printf("RWT::WARNING: no match for atom number %d atom_name: %s in %s molecule\n", static_cast<int>(k),
                     name.c_str(), side.name);
      if (std::string_view(side.name) == "ligand") vq_printf(handle, "%s", "Default radius of 2.00A assigned\n");
      radius = kDefaultDockingRadius;
    }
    radii[k] = static_cast<float>(radius);
  }
}

// A table holding just the first internal entry serves as the hydrogen test: a match means radius
// 0, which takes the atom out of the score. The other atoms keep the caller's radius, and the
// caller's array is not written.
void radii_passed_in(int handle, const Side& side, bool keep_hydrogen_radius, std::span<float> radii) {
  std::array<atomic_radius_entry, 1> hydrogen = {kInternalDockingRadii[0]};
  for (std::size_t k = 0; k < side.records.size(); ++k) {
    const bool is_hydrogen = !keep_hydrogen_radius && match_record(handle, side.records[k], hydrogen, nullptr) != 0;
    radii[k] = is_hydrogen ? 0.0f : side.radii[k];
  }
}

// For radii 2 and 2 both alphas are 3 / 4 = 0.75, their combination is 0.375 and contact is 4. At
// distance 4, g = 0 and the pair scores 1; at 5, g = 0.375 * (25 - 16) = 3.375 and it scores about
// 0.15; at 3, g = -2.625 and it scores about -22.4. Overlap is thus punished steeply, while
// distant pairs fade to 0.
float overlap_score(const Side& target, std::span<const float> target_radii, const Side& ligand,
                    std::span<const float> ligand_radii) {
  float score = 0.0f;
  for (std::size_t i = 0; i < target.records.size(); ++i) {
    const float ri = target_radii[i];
    // Besides leaving out atoms whose radius was set to 0, this keeps the division by ri * ri
    // below away from zero.
    if (ri < kSmallestRadius) continue;
    const float alpha_i = 3.0f / (ri * ri);
    const pdb_atom_record& a = target.records[i];
    for (std::size_t j = 0; j < ligand.records.size(); ++j) {
      const float rj = ligand_radii[j];
      if (rj < kSmallestRadius) continue;
      const pdb_atom_record& b = ligand.records[j];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      const float d2 = dx * dx + dy * dy + dz * dz;
      if (d2 <= kCoincidentSquared) continue;
      const float alpha_j = 3.0f / (rj * rj);
      const float contact = ri + rj;
      const float g = alpha_i * alpha_j / (alpha_i + alpha_j) * (d2 - contact * contact);
      // The exponential is taken in double, but each term is rounded to float before it is added,
      // so the score depends slightly on atom order.
      score += static_cast<float>((1.0 + g) * std::exp(-static_cast<double>(g)));
    }
  }
  return score;
}

// Radii passed in must be there for every atom that has them read.
bool readable(const Side& side, int count, bool radii_needed) {
  // side_of leaves a side empty for null records as well as for a count of 0 or less; only the
  // first, with a positive count, is refused.
  if (count > 0 && side.records.empty()) return false;
  return !radii_needed || side.records.empty() || side.radii != nullptr;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

// Returns 1 with the score stored, 0 for a bad use_radii or missing input, and -1 when a work
// array could not be allocated. *score is written only on 1, and score may be null.
int vz_c_dock(int handle, int use_radii, int keep_hydrogen_radius, const pdb_atom_record* target,
              const float* target_radii, int target_count, const pdb_atom_record* ligand, const float* ligand_radii,
              int ligand_count, float* score) {
  // A fresh copy each call, so zeroing the hydrogen never outlasts it.
  std::array<atomic_radius_entry, tk::kInternalDockingRadiusCount> internal{};
  std::copy(std::begin(tk::kInternalDockingRadii), std::end(tk::kInternalDockingRadii), internal.begin());
  const tk::WorkArray<float> target_work(handle, target_count, "target_radii");
  const tk::WorkArray<float> ligand_work(handle, ligand_count, "ligand_radii");
  if (!target_work || !ligand_work) return -1;
  tk::print_banner(handle);

  // Declared before the span that may point into it and alive until the return, so the file's
  // table stays valid through scoring and is freed on every path out.
  tk::WorkArray<atomic_radius_entry> user_table(handle);
  std::span<atomic_radius_entry> table = internal;
  bool from_file = false;
  // Opened directly, not through the registry, whose open reports a
  // missing file: without the file the internal table is used silently.
  if (const tk::OwnedFile file(std::fopen(tk::kDockingRadiusFile, "r")); file) {
    vq_printf(handle, "%s", "|--User supplied radii used by docking function----|\n");
    atomic_radius_entry* entries = nullptr;
    int count = 0;
    if (read_docking_radii(handle, file.get(), &entries, &count) == 1) {
      user_table.adopt(entries, count);
      table = user_table.span();
      from_file = true;
    }
    // Once the file opens, the caller's use_radii is overruled, even an invalid value, which is
    // why the check comes after this. It also holds when reading the file fails; from_file then
    // stays false and the internal table is used.
    use_radii = 1;
  }
  if (use_radii != 0 && use_radii != 1) {
    vq_printf(handle, "Internal error in vz_c_dock function. Incorrect setting of use_radii. Current value is %d\n",
              use_radii);
    return 0;
  }
  const tk::Side target_side = tk::side_of(target, target_radii, target_count, "target");
  const tk::Side ligand_side = tk::side_of(ligand, ligand_radii, ligand_count, "ligand");
  if (!tk::readable(target_side, target_count, use_radii == 0) ||
      !tk::readable(ligand_side, ligand_count, use_radii == 0)) {
    error_printf("vz_c_dock: atoms or radii missing for %d target and %d ligand atoms\n", target_count, ligand_count);
    return 0;
  }

  if (use_radii == 1) {
    if (!from_file) {
      vq_printf(handle, "%s", "|--Using Internal radii table----------------------|\n");
      // Only the internal table has its hydrogen zeroed; radii from the file are used as given.
      // table is a view of internal, so the change reaches radii_from_table, but only because it
      // is made before the calls below.
      if (keep_hydrogen_radius == 0) {
        internal[0].radius = 0.0;
        vq_printf(handle, "%s", "|--H radius explicitly set to zero-----------------|\n");
      }
    }
    tk::radii_from_table(handle, target_side, table, target_work.span());
    tk::radii_from_table(handle, ligand_side, table, ligand_work.span());
  } else {
    vq_printf(handle, "%s", "|--Using Electrostatic radii table-----------------|\n");
    if (keep_hydrogen_radius == 0)
      vq_printf(handle, "%s", "|--But with H radius explicitly set to zero--------|\n");
    tk::radii_passed_in(handle, target_side, keep_hydrogen_radius != 0, target_work.span());
    tk::radii_passed_in(handle, ligand_side, keep_hydrogen_radius != 0, ligand_work.span());
  }
  // If either side is empty the loops add nothing, and the call still succeeds with a score of 0.
  const float total = tk::overlap_score(target_side, target_work.span(), ligand_side, ligand_work.span());
  vq_printf(handle, "%s", "+--------------------------------------------------+\n");
  if (score != nullptr) *score = total;
  return 1;
}
