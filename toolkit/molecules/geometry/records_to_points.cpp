// Atom records to a point set with two per-atom values.

#include <string_view>

#include "toolkit/foundation/objects/printer.h"
#include "toolkit/molecules/geometry/point_sets.h"

// Returns count even when some atoms match no known letter; for those only the point is written,
// and a[i] and b[i] keep what the caller had there.
int pdb_array_to_points(const pdb_atom_record* records, float* points, float* a, float* b, int count) {
  if (count < 0) return 0;
  if (count > 0 && (records == nullptr || points == nullptr || a == nullptr || b == nullptr)) return 0;
  constexpr std::string_view kKnownFirstLetters = "CHNOS";
  for (int i = 0; i < count; ++i) {
    const pdb_atom_record& record = records[i];
    points[3 * i] = record.x;
    points[3 * i + 1] = record.y;
    points[3 * i + 2] = record.z;
    const char first = record.atom_name[0];
    // Only the first character decides, so names starting "CA" and "CL" get the same two values.
    if (first != '\0' && kKnownFirstLetters.find(first) != std::string_view::npos) {
      a[i] = 0.5f;
      b[i] = 2.0f;
    } else {
      vq_printf(0, "atom %d didnt match\n", i);
    }
  }
  return count;
}
