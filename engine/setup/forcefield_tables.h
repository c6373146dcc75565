#pragma once
// The force field as read from the parameter file and the key lines: per
// atom type, per atom class and keyed tables. A keyed table has no count:
// it fills from its first entry, and the first entry with a blank key ends
// it. Keys are class numbers written as three-digit numerals ("007"),
// joined without separators. Entries and type/class indices count from 1.

#include <array>
#include <cstddef>

#include "engine/setup/capacities.h"
#include "engine/setup/fixed_text.h"

namespace vlt::engine {

inline constexpr int kMaxBiotypes = 1000;  // MAXBIO
inline constexpr int kClassKeyWidth = 3;   // one class in a key

template <std::size_t KeyWidth, typename Values, int Capacity>
struct KeyedTable {
  static constexpr int kCapacity = Capacity;
  using Key = FixedText<KeyWidth>;
  struct Entry {
    Key key;
    Values values{};
  };
  std::array<Entry, Capacity> entries{};

  Entry& entry(int number) { return entries[static_cast<std::size_t>(number - 1)]; }
  const Entry& entry(int number) const { return entries[static_cast<std::size_t>(number - 1)]; }

  // Entries before the first blank key.
  int length() const {
    int n = 0;
    while (n < Capacity && entries[static_cast<std::size_t>(n)].key != Key{}) ++n;
    return n;
  }
  void clear() {
    for (Entry& e : entries) e = Entry{};
  }
};

struct RadiusDepth {
  double radius = 0;
  double depth = 0;
};
struct StretchValues {
  double force_constant = 0;
  double ideal_length = 0;
};
struct AngleValues {
  double force_constant = 0;
  std::array<double, 3> ideal{};  // central atom with 0, 1 and 2 attached hydrogens
};
struct FourierAngleValues {
  double force_constant = 0;
  double ideal_angle = 0;
  double fold = 0;
};
struct UreyValues {
  double force_constant = 0;
  double ideal_distance = 0;
};
struct ImproperValues {
  double force_constant = 0;
  double ideal_angle = 0;
};
template <int Folds>
struct FoldValues {
  std::array<double, Folds> amplitude{};  // fold 1 at index 0
  std::array<double, Folds> phase{};      // degrees
};
struct ElectronegativityValue {
  double correction = 0;
};

using PairTable = KeyedTable<6, RadiusDepth, 200>;
template <int Capacity>
using StretchTable = KeyedTable<6, StretchValues, Capacity>;
template <int Capacity>
using AngleTable = KeyedTable<9, AngleValues, Capacity>;
template <int Capacity>
using TorsionTable = KeyedTable<12, FoldValues<6>, Capacity>;

struct ForcefieldTables {
  // Per atom type, 1 to kMaxTypes.
  std::array<double, kMaxTypes + 1> type_mass{};
  std::array<int, kMaxTypes + 1> type_class{};
  std::array<int, kMaxTypes + 1> type_atomic_number{};
  std::array<int, kMaxTypes + 1> type_valence{};
  std::array<FixedText<3>, kMaxTypes + 1> type_symbol{};
  std::array<FixedText<20>, kMaxTypes + 1> type_description{};
  std::array<double, kMaxTypes + 1> type_charge{};

  std::array<int, kMaxBiotypes + 1> biotype{};  // atom type of each biotype

  // Per atom class, 1 to kMaxClasses.
  std::array<double, kMaxClasses + 1> vdw_radius{};
  std::array<double, kMaxClasses + 1> vdw_depth{};
  std::array<double, kMaxClasses + 1> vdw_radius14{};
  std::array<double, kMaxClasses + 1> vdw_depth14{};
  std::array<double, kMaxClasses + 1> vdw_reduction{};

  PairTable vdwpr;
  PairTable hbond;
  StretchTable<500> bond;
  StretchTable<100> bond5;
  StretchTable<100> bond4;
  StretchTable<100> bond3;
  KeyedTable<9, ElectronegativityValue, 500> electneg;
  AngleTable<1000> angle;
  AngleTable<200> angle5;
  AngleTable<100> angle4;
  AngleTable<100> angle3;
  KeyedTable<9, FourierAngleValues, 100> anglef;
  KeyedTable<9, UreyValues, 200> ureybrad;
  KeyedTable<12, ImproperValues, 200> improper;
  KeyedTable<12, FoldValues<3>, 200> imptors;
  TorsionTable<2000> torsion;
  TorsionTable<300> torsion5;
  TorsionTable<100> torsion4;

  FixedText<20> forcefield;
};

}  // namespace vlt::engine
