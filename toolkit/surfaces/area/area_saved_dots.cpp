// The dots a calculation with save_points kept: per atom its count in the
// saved index, the dots of all atoms back to back in atom order. The counts
// are checked against the arrays they index before anything is copied.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "toolkit/molecules/object/molecule_accessors.h"
#include "toolkit/surfaces/area/area_object.h"
#include "toolkit/surfaces/area/area_work_arrays.h"

namespace vlt::toolkit {

namespace {

constexpr const char* kNoDots = "no dots allocated to this object\n";
constexpr const char* kNoAtoms = "could find no atoms for the calculation object\n";
constexpr const char* kDotsMismatch = "saved dots do not match the attached molecule\n";

// The attached molecule's atom count; 0 without one, -1 for a molecule
// handle that no longer names a live molecule.
int attached_atoms(int handle) {
  const area_record* record = area_record_of(handle);
  if (record == nullptr || record->molecule_set == 0) return 0;
  int n = 0;
  const int got = vq_get_molecule_atom_number(&n, record->molecule);
  if (got < 0) return -1;
  return got == 1 && n > 0 ? n : 0;
}

// The per-atom counts of the first n atoms and their sum; nothing when the
// index is shorter than n or holds a negative count.
struct SavedCounts {
  std::span<const int> counts;
  std::int64_t total = 0;
};

std::optional<SavedCounts> saved_counts(int handle, int n) {
  const std::span<int> index = stored_work_array<int>(handle, kAreaSavedIndex);
  if (index.size() < static_cast<std::size_t>(n)) return std::nullopt;
  SavedCounts saved{index.first(static_cast<std::size_t>(n)), 0};
  for (const int c : saved.counts) {
    if (c < 0) return std::nullopt;
    saved.total += c;
  }
  return saved;
}

}  // namespace

}  // namespace vlt::toolkit

namespace tk = vlt::toolkit;

int vq_get_area_saved_dots(float* dots, float* strengths, int* counts, int handle) {
  if (tk::checked_area(handle) == nullptr) return -1;
  const std::span<float> stored_dots = tk::stored_work_array<float>(handle, tk::kAreaDots);
  if (stored_dots.data() == nullptr) {
    std::fputs(tk::kNoDots, stdout);
    return 0;
  }
  const int n = tk::attached_atoms(handle);
  if (n < 0) return -1;
  if (n == 0) {
    std::fputs(tk::kNoAtoms, stdout);
    return 0;
  }
  const std::span<float> stored_strengths = tk::stored_work_array<float>(handle, tk::kAreaDotStrengths);
  const auto saved = tk::saved_counts(handle, n);
  const bool strengths_kept = stored_strengths.data() != nullptr;
  if (!saved || static_cast<std::int64_t>(stored_dots.size()) < 3 * saved->total ||
      (strengths_kept && static_cast<std::int64_t>(stored_strengths.size()) < saved->total)) {
    std::fputs(tk::kDotsMismatch, stdout);
    return 0;
  }
  if (dots == nullptr || counts == nullptr || (strengths_kept && strengths == nullptr)) return 0;
  std::copy_n(stored_dots.begin(), 3 * saved->total, dots);
  if (strengths_kept) std::copy_n(stored_strengths.begin(), saved->total, strengths);
  std::copy(saved->counts.begin(), saved->counts.end(), counts);
  return 1;
}

int vq_get_area_saved_dot_total(int* total, int handle) {
  if (tk::checked_area(handle) == nullptr) return -1;
  if (tk::stored_work_array<int>(handle, tk::kAreaSavedIndex).data() == nullptr) {
    std::fputs(tk::kNoDots, stdout);
    return 0;
  }
  const int n = tk::attached_atoms(handle);
  if (n < 0) return -1;
  if (n == 0) {
    std::fputs(tk::kNoAtoms, stdout);
    return 0;
  }
  const auto saved = tk::saved_counts(handle, n);
  if (!saved || saved->total > INT32_MAX) {
    std::fputs(tk::kDotsMismatch, stdout);
    return 0;
  }
  if (total == nullptr) return 0;
  *total = static_cast<int>(saved->total);
  return 1;
}

float* vq_get_area_dots_array(int handle) {
  if (tk::checked_area(handle) == nullptr) return nullptr;
  return tk::stored_work_array<float>(handle, tk::kAreaDots).data();
}

float* vq_get_area_strengths_array(int handle) {
  if (tk::checked_area(handle) == nullptr) return nullptr;
  return tk::stored_work_array<float>(handle, tk::kAreaDotStrengths).data();
}

int* vq_get_area_saved_index_array(int handle) {
  if (tk::checked_area(handle) == nullptr) return nullptr;
  return tk::stored_work_array<int>(handle, tk::kAreaSavedIndex).data();
}
