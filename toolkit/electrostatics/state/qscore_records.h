#pragma once
// The records of Qscore: a molecule's atoms, surface points, surface charges
// and energies and its three grids, kept so that a later pairing can score
// binding without solving again; and the pairing of a protein with a ligand.
// The pools of both live in the library's process-wide state.

#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/grids/plain/plain_grid.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace vlt::toolkit {

// A plain grid whose arrays the holder owns; view() hands it on by value.
struct qscore_grid_copy {
  plain_grid geometry{};
  std::vector<float> values;
  std::vector<std::int32_t> integers;

  plain_grid view() {
    plain_grid grid = geometry;
    grid.values = values.empty() ? nullptr : values.data();
    grid.integers = integers.empty() ? nullptr : integers.data();
    grid.name = nullptr;
    return grid;
  }
};

struct qscore_molecule {
  std::array<unsigned char, 8> leading{};  // not interpreted; 7 go to and from files
  std::int32_t uniform_grid = 0;           // grid object handles, 0 none; owned
  std::int32_t water_grid = 0;
  std::int32_t accessible_grid = 0;
  std::vector<pdb_atom_record> atoms;
  std::vector<float> radii;
  std::vector<float> charges;
  std::int32_t atom_count = 0;
  std::int32_t accessible_count = 0;
  std::vector<float> accessible_points;  // x, y, z per point
  std::int32_t molecular_count = 0;
  std::vector<float> molecular_points;  // x, y, z per point
  std::vector<float> surface_charges;
  std::vector<float> surface_energies;
  std::vector<std::int32_t> accessible_index;  // per molecular point
};

struct qscore_pair {
  std::int32_t protein = -1;
  std::int32_t ligand = -1;
  std::vector<std::int32_t> protein_point_burial;
  std::vector<std::int32_t> protein_accessible_marks;
  qscore_grid_copy protein_uniform;
  qscore_grid_copy protein_water;
  std::vector<std::int32_t> ligand_point_exposure;
  std::vector<std::int32_t> ligand_accessible_marks;
  qscore_grid_copy ligand_uniform;
  qscore_grid_copy ligand_water;
  qscore_grid_copy ligand_accessible;
  qscore_grid_copy protein_accessible;
  qscore_grid_copy coarse;           // made with the protein; nothing reads it
  std::vector<float> work_values;    // its size is the work capacity
};

// Slots are taken lowest free first; the capacity starts at 10 and doubles.
template <typename Record>
struct qscore_pool {
  std::vector<Record> records;
  std::vector<std::int32_t> in_use;
  std::int32_t count = 0;  // slots ever used

  std::int32_t capacity() const { return static_cast<std::int32_t>(records.size()); }
  Record* find(std::int32_t index) {
    if (index < 0 || index >= count || in_use[static_cast<std::size_t>(index)] == 0) return nullptr;
    return &records[static_cast<std::size_t>(index)];
  }
};

// The per-node lists of the protein's accessible-point probe spheres.
struct qscore_point_lists {
  plain_grid geometry{};
  std::vector<std::int32_t> heads;
  std::vector<std::int32_t> lists;
  float spacing = 0.5F;
};

struct QscoreState {
  qscore_pool<qscore_molecule> molecules;
  qscore_pool<qscore_pair> pairs;
  qscore_point_lists point_lists;
};

}  // namespace vlt::toolkit
