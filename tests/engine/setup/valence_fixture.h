#pragma once
// Systems for the valence parameter tests, each in a fresh engine with its
// full topology and rings: the shared 41-atom system typed by the shared
// parameter file, or a small graph whose atoms get a class, an element and
// a name directly. The log is opened once the system stands, so it holds
// only what the routine under test writes.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/setup/atom_types.h"
#include "engine/setup/connectivity.h"
#include "engine/setup/parameter_file.h"
#include "engine/setup/rings.h"
#include "engine/setup/versioned_names.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace vlt_test {

// Fills every entry of a keyed table with a key no class makes, the last
// with last_key, so the table is full and holds last_key.
template <typename Table>
void fillTable(Table& table, const std::string& last_key) {
  for (int k = 1; k < Table::kCapacity; ++k) {
    char key[16];
    std::snprintf(key, sizeof key, "X%05d", k);
    table.entry(k).key.assign(key);
  }
  table.entry(Table::kCapacity).key.assign(last_key);
}

struct AtomKind {
  int atom_class = 1;
  int atomic_number = 6;
  std::string name = "C";
};

class ValenceFixture : public EngineFixture {
 protected:
  void sharedSystem(const std::vector<std::string>& key_lines = {}) {
    fresh();
    write("shared.prm", std::string(kSharedParameters));
    const int unit = vlt::engine::freeunit(e());
    ASSERT_TRUE(e().files.open(unit, path("shared.prm"), vlt::engine::FileStatus::old_file));
    vlt::engine::readprm(e(), unit);
    e().files.close(unit);
    connectShared(e());
    typeShared(e());
    vlt::engine::katom(e());
    topology();
    keys(key_lines);
  }

  void smallSystem(int atoms, const std::vector<Bond>& bonds, const std::function<AtomKind(int)>& kind,
                   const std::vector<std::string>& key_lines = {}) {
    fresh();
    connect(e(), atoms, bonds);
    auto& identities = e().atom_identities;
    for (int i = 1; i <= atoms; ++i) {
      const AtomKind k = kind(i);
      const auto slot = static_cast<std::size_t>(i);
      identities.atom_class[slot] = k.atom_class;
      identities.atomic_number[slot] = k.atomic_number;
      identities.name[slot].assign(k.name);
    }
    topology();
    keys(key_lines);
  }

  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }

  // Bond number of the bond between two atoms; 0 when there is none.
  int bondBetween(int a, int b) {
    const auto& list = e().bond_list;
    for (int k = 1; k <= list.count; ++k) {
      const auto& atoms = list.atoms[static_cast<std::size_t>(k)];
      if ((atoms[0] == a && atoms[1] == b) || (atoms[0] == b && atoms[1] == a)) return k;
    }
    return 0;
  }

  // Angle number of the angle a-b-c (either direction); 0 when there is none.
  int angleBetween(int a, int b, int c) {
    const auto& list = e().angle_list;
    for (int k = 1; k <= list.count; ++k) {
      const auto& atoms = list.atoms[static_cast<std::size_t>(k)];
      if (atoms[1] == b && ((atoms[0] == a && atoms[2] == c) || (atoms[0] == c && atoms[2] == a))) return k;
    }
    return 0;
  }

 private:
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    e().potential_switches.bond = 1;
    e().potential_switches.angle = 1;
    e().potential_switches.urey = 1;
  }
  void topology() {
    vlt::engine::attach(e());
    vlt::engine::bonds(e());
    vlt::engine::angles(e());
    vlt::engine::torsions(e());
    vlt::engine::rings(e());
    openLog();
  }
};

}  // namespace vlt_test
