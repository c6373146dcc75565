// Qscore molecules: the pools, the binary file, the binding scores of a
// hand-made pair and the qscore macro that fills a molecule from two runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/printed.h"
#include "tests/support/test_files.h"
#include "tests/toolkit/electrostatics/qel_run_fixture.h"
#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/electrostatics/qscore/qscore_molecules.h"
#include "toolkit/foundation/objects/tracked_memory.h"
#include "toolkit/grids/object/grid_object.h"

namespace tk = vlt::toolkit;

namespace {

// Chain, residue name, residue number 7, serial 12 and the HETATM kind are the same for every atom
// made here. The round-trip test compares some of them as literals, so a change here must be made
// there too.
pdb_atom_record atom_at(float x, float y, float z, const char* name) {
  pdb_atom_record atom{};
  atom.x = x;
  atom.y = y;
  atom.z = z;
  tk::set_field(atom.chain, "A");
  tk::set_field(atom.atom_name, name);
  tk::set_field(atom.residue_name, "LIG");
  atom.residue_number = 7;
  atom.serial_number = 12;
  atom.record_kind = tk::kRecordHetatm;
  return atom;
}

// A cubic grid object of n nodes a side; values and mask constant when given.
int cube_grid(float cx, float cy, float cz, int n, float spacing, const float* value, const std::int32_t* mask) {
  // The cast on the first factor makes the whole product run in size_t rather than int.
  const auto nodes = static_cast<std::size_t>(n) * n * n;
  std::vector<float> values(nodes, value == nullptr ? 0.0F : *value);
  std::vector<std::int32_t> integers(nodes, mask == nullptr ? 0 : *mask);
  plain_grid grid{};
  grid.centre[0] = cx;
  grid.centre[1] = cy;
  grid.centre[2] = cz;
  grid.nx = grid.ny = grid.nz = n;
  grid.spacing = spacing;
  grid.inverse_spacing = 1.0F / spacing;
  // A kind that was not asked for goes in as a null pointer, although its vector is still filled
  // with zeros. That is how a mask grid ends up with no float values and a potential grid with no
  // integers.
  grid.values = value == nullptr ? nullptr : values.data();
  grid.integers = mask == nullptr ? nullptr : integers.data();
  int handle = 0;
  // A failed conversion does not stop the test: the handle then stays 0, which a Qscore molecule
  // takes as having no grid.
  EXPECT_EQ(grid_to_handle(&grid, &handle), 1);
  return handle;
}

// The vectors own the copied node data. The array pointers inside geometry are null once
// contents_of returns, so use geometry for sizes, spacing and centre only.
struct grid_contents {
  plain_grid geometry{};
  std::vector<float> values;
  std::vector<std::int32_t> integers;
};

// Opens the handle, copies whichever arrays it has into vectors and releases the arrays it was
// handed. An empty vector in the result means the grid has no array of that kind.
grid_contents contents_of(int handle) {
  grid_contents out;
  EXPECT_EQ(grid_from_handle(handle, &out.geometry), 1);
  const auto nodes = static_cast<std::size_t>(tk::grid_node_count(out.geometry));
  if (out.geometry.values != nullptr) out.values.assign(out.geometry.values, out.geometry.values + nodes);
  if (out.geometry.integers != nullptr)
    out.integers.assign(out.geometry.integers, out.geometry.integers + nodes);
  // Release comes only after both copies are made, and the pointers are then cleared so that the
  // returned geometry does not carry addresses of freed memory.
  vq_memory_free(out.geometry.values);
  vq_memory_free(out.geometry.integers);
  out.geometry.values = nullptr;
  out.geometry.integers = nullptr;
  return out;
}

// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// contents themselves.
std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates, so one path can serve many cases in turn. The stream closes when the function
// returns, which puts the bytes in the file before the caller reads it back.
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pools live in global state, so it is reset on both sides of each test. The literal indices
// in the tests (first molecule 0, next 1) hold only because of that.
class QscoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::reset_electrostatics_state();
    ASSERT_TRUE(dir_.ok());
  }
  void TearDown() override { tk::reset_electrostatics_state(); }

  // Two atoms, three accessible points and four molecular points.
  int filled_molecule() {
    // The counts passed to the setters are points, not floats: 9 floats make 3 accessible points
    // and 12 make 4 molecular points. The expected file size in the test without grids is worked
    // out from these counts.
    const int m = new_qscore_molecule();
    const std::vector<pdb_atom_record> atoms = {atom_at(1, 2, 3, "C1"), atom_at(-1.5F, 0.25F, 4, "N12")};
    const std::vector<float> radii = {1.7F, 1.55F};
    const std::vector<float> charges = {0.25F, -0.75F};
    const std::vector<float> acc = {0, 0, 1, 2, 2, 2, -3, 0.5F, 0};
    const std::vector<float> mol = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const std::vector<float> scrg = {0.1F, -0.2F, 0.3F, -0.4F};
    const std::vector<float> spot = {1.5F, 2.5F, -3.5F, 4.5F};
    // One entry per molecular point, giving the index of its accessible point, so values must stay
    // within 0 to 2 here.
    const std::vector<std::int32_t> owners = {0, 0, 2, 1};
    EXPECT_EQ(qscore_molecule_set_atoms(atoms.data(), radii.data(), charges.data(), 2, m), 1);
    EXPECT_EQ(qscore_molecule_set_accessible_points(3, acc.data(), m), 1);
    EXPECT_EQ(qscore_molecule_set_molecular_points(4, mol.data(), scrg.data(), spot.data(), owners.data(), m), 1);
    return m;
  }

  vlt_test::TempDir dir_;
};

TEST_F(QscoreTest, PoolsGrowByDoublingAndReuseTheLowestFreeSlot) {
  for (int i = 0; i < 11; ++i) EXPECT_EQ(new_qscore_molecule(), i);
  // The first block holds 10, as the pair pool below shows, and the eleventh molecule doubles it
  // to 20.
  EXPECT_EQ(tk::electrostatics_state().qscore.molecules.capacity(), 20);
  EXPECT_EQ(free_qscore_molecule(3), 1);
  // Slot 3 is the only gap among 0 to 10, so it is filled first; with no gap left the next
  // molecule gets 11.
  EXPECT_EQ(new_qscore_molecule(), 3);
  EXPECT_EQ(new_qscore_molecule(), 11);
  EXPECT_EQ(new_qscore_pair(), 0);
  EXPECT_EQ(tk::electrostatics_state().qscore.pairs.capacity(), 10);

  // Negative, never used and released indices name no molecule.
  EXPECT_EQ(free_qscore_molecule(5), 1);
  // 12 lies inside the capacity of 20 but was never handed out, so a check against capacity alone
  // would let it through. 5 was handed out and then released.
  for (const int bad : {-1, 12, 5}) {
    EXPECT_EQ(print_qscore_molecule(bad), 0) << bad;
    EXPECT_EQ(qscore_molecule_set_grid(0, "water", bad), 0) << bad;
    EXPECT_EQ(qscore_molecule_set_accessible_points(0, nullptr, bad), 0) << bad;
    EXPECT_EQ(free_qscore_molecule(bad), 0) << bad;
  }
  EXPECT_EQ(free_qscore_pair(1), 0);
  EXPECT_EQ(free_qscore_pair(0), 1);
  // Releasing the same pair twice is refused the second time, not repeated.
  EXPECT_EQ(free_qscore_pair(0), 0);
}

TEST_F(QscoreTest, GridKindsAreMatchedWhole) {
  const int m = new_qscore_molecule();
  const tk::qscore_molecule& record = *tk::find_qscore_molecule(m);
  // The numbers 41 to 45 are not real grids: the setter stores the handle without looking it up.
  EXPECT_EQ(qscore_molecule_set_grid(41, "Water", m), 1);
  EXPECT_EQ(qscore_molecule_set_grid(42, "waterx", m), 1);
  // Neither mixed case nor a longer word matches, yet both calls returned 1. A return of 1
  // therefore says that the molecule exists, not that a grid was stored.
  EXPECT_EQ(record.water_grid, 0);
  EXPECT_EQ(qscore_molecule_set_grid(43, "WATER", m), 1);
  EXPECT_EQ(qscore_molecule_set_grid(44, "uniform", m), 1);
  EXPECT_EQ(qscore_molecule_set_grid(45, "ACCESSIBLE", m), 1);
  EXPECT_EQ(record.water_grid, 43);
  EXPECT_EQ(record.uniform_grid, 44);
  EXPECT_EQ(record.accessible_grid, 45);
}

TEST_F(QscoreTest, AFileWithoutGridsEndsAfterThreeZeroHandles) {
  const int m = filled_molecule();
  const std::string path = dir_ / "plain.qsc";
  ASSERT_EQ(write_qscore_molecule(path.c_str(), m), 1);
  const std::vector<unsigned char> bytes = file_bytes(path);
  // In order: 7 leading bytes, the atom count, 44 bytes an atom, the accessible count, 12 bytes a
  // point, the molecular count, 24 bytes a point and three 4-byte grid handles. The 24 are three
  // coordinates, charge, energy and owner at 4 bytes each. The sum is 251.
  ASSERT_EQ(bytes.size(), 7U + 4 + 2 * 44 + 4 + 3 * 12 + 4 + 4 * 24 + 12);
  // Zeroed leading block, then the atom count and the first atom's x.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 11),
            (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  // 0x3F800000 is the float 1.0, stored low byte first, which matches the x of atom C1.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 11, bytes.begin() + 15),
            (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 12, bytes.end()), std::vector<unsigned char>(12, 0));
  int read = -1;
  ASSERT_EQ(read_qscore_molecule(path.c_str(), &read), 1);
  const tk::qscore_molecule& copy = *tk::find_qscore_molecule(read);
  EXPECT_EQ(copy.uniform_grid, 0);
  EXPECT_EQ(copy.water_grid, 0);
  EXPECT_EQ(copy.accessible_grid, 0);
}

TEST_F(QscoreTest, FileRoundTripKeepsEveryFieldAndTheGrids) {
  const int m = filled_molecule();
  const float uniform_value = 0.75F;
  const float water_value = -1.25F;
  const std::int32_t mask = 1;
  // The three grids have 3, 4 and 5 nodes a side, so grids restored in the wrong order would show
  // up in the comparison of nx.
  const int uniform = cube_grid(0, 0, 0, 3, 0.5F, &uniform_value, nullptr);
  const int water = cube_grid(1, 2, 3, 4, 1.0F, &water_value, nullptr);
  const int accessible = cube_grid(-1, 0, 1, 5, 0.5F, nullptr, &mask);
  qscore_molecule_set_grid(uniform, "uniform", m);
  qscore_molecule_set_grid(water, "water", m);
  qscore_molecule_set_grid(accessible, "accessible", m);
  const std::string path = dir_ / "full.qsc";
  ASSERT_EQ(write_qscore_molecule(path.c_str(), m), 1);
  int r = -1;
  ASSERT_EQ(read_qscore_molecule(path.c_str(), &r), 1);
  // Both records are looked up after the read, because the read itself adds a molecule to the
  // pool.
  const tk::qscore_molecule& a = *tk::find_qscore_molecule(m);
  const tk::qscore_molecule& b = *tk::find_qscore_molecule(r);
  ASSERT_EQ(b.atom_count, 2);
  // Exact float comparison is meant: the file keeps the four bytes of each float, so a round trip
  // has nothing to round.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(b.atoms[i].x, a.atoms[i].x);
    EXPECT_EQ(b.atoms[i].y, a.atoms[i].y);
    EXPECT_EQ(b.atoms[i].z, a.atoms[i].z);
    EXPECT_EQ(tk::field_text(b.atoms[i].chain), tk::field_text(a.atoms[i].chain));
    EXPECT_EQ(tk::field_text(b.atoms[i].atom_name), tk::field_text(a.atoms[i].atom_name));
    EXPECT_EQ(tk::field_text(b.atoms[i].residue_name), "LIG");
    EXPECT_EQ(b.atoms[i].residue_number, 7);
    EXPECT_EQ(b.atoms[i].serial_number, 12);
    EXPECT_EQ(b.atoms[i].record_kind, tk::kRecordHetatm);
  }
  EXPECT_EQ(b.radii, a.radii);
  EXPECT_EQ(b.charges, a.charges);
  EXPECT_EQ(b.accessible_count, 3);
  EXPECT_EQ(b.accessible_points, a.accessible_points);
  EXPECT_EQ(b.molecular_count, 4);
  EXPECT_EQ(b.molecular_points, a.molecular_points);
  EXPECT_EQ(b.surface_charges, a.surface_charges);
  EXPECT_EQ(b.surface_energies, a.surface_energies);
  EXPECT_EQ(b.accessible_index, a.accessible_index);
  // Each grid read back is a new object with the same contents.
  const std::vector<std::pair<int, int>> grids = {
      {a.uniform_grid, b.uniform_grid}, {a.water_grid, b.water_grid}, {a.accessible_grid, b.accessible_grid}};
  for (const auto& [original, restored] : grids) {
    // 0 stands for no grid, so the test stops here rather than ask contents_of to open it.
    ASSERT_NE(restored, 0);
    EXPECT_NE(restored, original);
    const grid_contents x = contents_of(original);
    const grid_contents y = contents_of(restored);
    EXPECT_EQ(y.geometry.nx, x.geometry.nx);
    EXPECT_EQ(y.geometry.spacing, x.geometry.spacing);
    EXPECT_EQ(y.geometry.centre[1], x.geometry.centre[1]);
    EXPECT_EQ(y.values, x.values);
    EXPECT_EQ(y.integers, x.integers);
  }
}

TEST_F(QscoreTest, DamagedFilesAreRefusedAndLeaveNothingBehind) {
  const int m = filled_molecule();
  const float value = 2.0F;
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 3, 1.0F, &value, nullptr), "water", m);
  const std::string good = dir_ / "good.qsc";
  ASSERT_EQ(write_qscore_molecule(good.c_str(), m), 1);
  const std::vector<unsigned char> bytes = file_bytes(good);
  const std::string bad = dir_ / "bad.qsc";
  // The cuts start from an empty file and go up in steps of 3 bytes. As most fields are 4 bytes
  // wide, the cuts fall inside fields as well as between them.
  std::vector<std::vector<unsigned char>> cases;
  // Every cut short of the whole file, the grid stream's included.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 3) cases.emplace_back(bytes.begin(), bytes.begin() + cut);
  // Read low byte first, these are 2147483647 and -2147483648. At 44 bytes an atom the first would
  // ask for about 94 GB, so the reader has to refuse the count, or the missing data behind it,
  // without failing itself.
  for (const std::vector<unsigned char>& count : {std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0x7F},
                                                  std::vector<unsigned char>{0x00, 0x00, 0x00, 0x80}}) {
    std::vector<unsigned char> damaged = bytes;
    std::copy(count.begin(), count.end(), damaged.begin() + 7);  // the atom count
    cases.push_back(damaged);
  }
  for (const std::vector<unsigned char>& c : cases) {
    write_bytes(bad, c);
    // -5 is a marker that no successful read would store; finding it again proves that a refused
    // read leaves the caller's index alone.
    int index = -5;
    EXPECT_EQ(read_qscore_molecule(bad.c_str(), &index), 0) << c.size();
    EXPECT_EQ(index, -5);
    // Only the molecule made at the top is still live, so a slot taken during a failed read must
    // have been given back.
    EXPECT_EQ(tk::electrostatics_state().qscore.molecules.count, 1) << c.size();
  }
  // Slot 1 is the lowest free one only if no case above kept it. This call takes it, which is why
  // the check after the missing file expects 2.
  EXPECT_EQ(new_qscore_molecule(), 1);

  const std::string missing = dir_ / "missing.qsc";
  int index = -5;
  EXPECT_EQ(vlt_test::printed([&] { EXPECT_EQ(read_qscore_molecule(missing.c_str(), &index), 0); }),
            "Cannot open file " + missing + "\n");
  EXPECT_EQ(new_qscore_molecule(), 2);
  // A grid that is gone cannot be written: the file is not left half-made.
  const std::string stale = dir_ / "stale.qsc";
  // Only the grid object goes; the molecule still holds its handle, so the writer meets a handle
  // that no longer leads to a grid.
  vq_delete_grid(tk::find_qscore_molecule(m)->water_grid);
  vlt_test::printed([&] { EXPECT_EQ(write_qscore_molecule(stale.c_str(), m), 0); });
  // An existing file, even an empty one, would open as good, so this shows that nothing is left at
  // the path.
  EXPECT_FALSE(std::ifstream(stale).good());
  const std::string unwritable = dir_ / "no/such/dir.qsc";
  EXPECT_EQ(vlt_test::printed([&] { EXPECT_EQ(write_qscore_molecule(unwritable.c_str(), m), 0); }),
            "Cannot open file " + unwritable + "\n");
}

// Protein: one atom at the origin; accessible points A0 (3,0,0) near the
// ligand, A1 (-3,0,0) beyond the ligand box and A2 exactly on the widened
// box's low x edge. Ligand: one atom at (5,0,0), radius 1.5, charge -0.5;
// accessible points B0 (4,0,0) inside the protein's mask grid and B1 (7,0,0)
// off it. Both accessible masks are all ones; the potentials are constant:
// protein uniform 2, protein water 3, ligand uniform 5.
struct hand_pair {
  int protein = 0;
  int ligand = 0;
  int pair = 0;
};

hand_pair make_hand_pair() {
  hand_pair h;
  // The edge is 0.7, but it is worked out in float steps, radius first and then the widening,
  // rather than written as a literal. A last-bit difference could put A2 just outside the box and
  // change the scores.
  const float edge = (5.0F - 1.5F) - 2.8F;
  h.protein = new_qscore_molecule();
  const pdb_atom_record p_atom = atom_at(0, 0, 0, "CA");
  const float p_radius = 2.0F;
  const float p_charge = 1.0F;
  qscore_molecule_set_atoms(&p_atom, &p_radius, &p_charge, 1, h.protein);
  const std::vector<float> p_acc = {3, 0, 0, -3, 0, 0, edge, 0, 0};
  qscore_molecule_set_accessible_points(3, p_acc.data(), h.protein);
  const std::vector<float> p_mol = {2, 0, 0, 2, 0.5F, 0, -2, 0, 0, 0.5F, 0, 0};
  const std::vector<float> p_scrg = {0.1F, 0.2F, 0.3F, 0.4F};
  // Powers of two make each subset's sum unique. A buried sum of 11 out of 15 can only be 1 + 2 +
  // 8, which leaves out the point owned by A1. The ligand's 8, 16 and 32 work the same way.
  const std::vector<float> p_spot = {1, 2, 4, 8};
  const std::vector<std::int32_t> p_owner = {0, 0, 1, 2};
  qscore_molecule_set_molecular_points(4, p_mol.data(), p_scrg.data(), p_spot.data(), p_owner.data(), h.protein);

  h.ligand = new_qscore_molecule();
  const pdb_atom_record l_atom = atom_at(5, 0, 0, "O");
  const float l_radius = 1.5F;
  const float l_charge = -0.5F;
  qscore_molecule_set_atoms(&l_atom, &l_radius, &l_charge, 1, h.ligand);
  const std::vector<float> l_acc = {4, 0, 0, 7, 0, 0};
  qscore_molecule_set_accessible_points(2, l_acc.data(), h.ligand);
  const std::vector<float> l_mol = {4, 0, 0, 4, 0.5F, 0, 6.5F, 0, 0};
  const std::vector<float> l_scrg = {0.4F, 0.5F, 0.6F};
  const std::vector<float> l_spot = {8, 16, 32};
  const std::vector<std::int32_t> l_owner = {0, 0, 1};
  qscore_molecule_set_molecular_points(3, l_mol.data(), l_scrg.data(), l_spot.data(), l_owner.data(), h.ligand);

  const std::int32_t ones = 1;
  const float p_uniform = 2.0F;
  const float p_water = 3.0F;
  const float l_uniform = 5.0F;
  // 11 nodes at spacing 1 reach from -5 to 5, so B0 at x = 4 is on this mask and B1 at x = 7 is
  // off it.
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 11, 1.0F, nullptr, &ones), "accessible", h.protein);
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 31, 1.0F, &p_uniform, nullptr), "uniform", h.protein);
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 31, 1.0F, &p_water, nullptr), "water", h.protein);
  // This mask reaches from -10 to 10 and so covers A1 at x = -3 too. Only the box test can then
  // leave A1 out.
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 21, 1.0F, nullptr, &ones), "accessible", h.ligand);
  // The ligand is given no water grid; the score still succeeds without one.
  qscore_molecule_set_grid(cube_grid(0, 0, 0, 31, 1.0F, &l_uniform, nullptr), "uniform", h.ligand);
  h.pair = new_qscore_pair();
  EXPECT_EQ(qscore_pair_set_protein(h.protein, h.pair), 1);
  EXPECT_EQ(qscore_pair_set_ligand(h.ligand, h.pair), 1);
  return h;
}

TEST_F(QscoreTest, ScoresOfAHandMadePair) {
  const hand_pair h = make_hand_pair();
  int result = 0;
  const std::string out = vlt_test::printed([&] { result = qscore_pair_score(h.pair); });
  ASSERT_EQ(result, 1);
  // Ligand: B0 buried (N0 decides, N1 follows), B1 exposed. E_L = 56,
  // B_L = 8 + 16; a_L = 0.5 * 2 * 0.6. Protein: A0 and A2 buried (A2 on the
  // box edge counts), A1 outside the box whatever the ligand mask says.
  // E_P = 15, B_P = 1 + 2 + 8. s = -0.5 * 2 * -0.5 = 0.5, Coulomb -1;
  // b = 0.5 + 0.5 * 3 * -0.5 - 0.5 * 5 * (0.1 + 0.2 + 0.4) = -2.
  const std::string expected =
      "xmax/min 3.500000 6.500000\n"
      "ymax/min -1.500000 1.500000\n"
      "zmax/min -1.500000 1.500000\n"
      "2 out of 4\n"
      "2 ligand points buried of 3\n"
      "total energy is 56.000000, buried is 24.000000\n"
      "ligand adjust is -0.600000\n"
      "ligand desolvation energy is 23.400000\n"
      "3 protein points buried of 4\n"
      "total energy is 15.000000, buried is 11.000000\n"
      "protein adjust is 2.000000\n"
      "protein desolvation energy is 13.000000\n"
      "coulomb interaction energy is -1.000000\n";
  // Each desolvation energy is the buried sum plus the adjustment: 24 - 0.6 = 23.4 for the ligand
  // and 11 + 2 = 13 for the protein. The protein adjustment is printed as -b, hence 2 where b is
  // -2.
  EXPECT_EQ(out, expected);
  const tk::qscore_pair& pair = *tk::find_qscore_pair(h.pair);
  // The two flag arrays have opposite senses: 1 means exposed for a ligand point but buried for a
  // protein point. In both, the third point is the one that is not buried.
  EXPECT_EQ(pair.ligand_point_exposure, (std::vector<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(pair.protein_point_burial, (std::vector<std::int32_t>{1, 1, 0, 1}));
}

TEST_F(QscoreTest, APairLosesAFreedPartner) {
  const hand_pair h = make_hand_pair();
  EXPECT_EQ(free_qscore_molecule(h.ligand), 1);
  // An empty partner is -1 and not 0, since 0 is a valid molecule index and is in fact the
  // protein's here.
  EXPECT_EQ(tk::find_qscore_pair(h.pair)->ligand, -1);
  EXPECT_EQ(tk::find_qscore_pair(h.pair)->protein, h.protein);
  EXPECT_EQ(qscore_pair_score(h.pair), 0);
  EXPECT_EQ(qscore_pair_score(7), 0);
  // The first call names a molecule that does not exist, the second a pair that does not exist;
  // either is enough for a refusal.
  EXPECT_EQ(qscore_pair_set_protein(9, h.pair), 0);
  EXPECT_EQ(qscore_pair_set_ligand(h.protein, 9), 0);
}

TEST_F(QscoreTest, BuriedPointListsCoverTheGivenBox) {
  const hand_pair h = make_hand_pair();
  const float centre[3] = {4.0F, 0.0F, 0.0F};
  // Full edge lengths, not half widths. At spacing 0.5 the nodes are the whole steps plus one: 2.0
  // gives 4 + 1 = 5, 1.2 gives 2 + 1 = 3 and 1.0 gives 2 + 1 = 3.
  const float extent[3] = {2.0F, 1.2F, 1.0F};
  vlt_test::printed([&] { EXPECT_EQ(qscore_pair_buried_point_lists(centre, extent, h.pair), 1); });
  const tk::qscore_point_lists& lists = tk::electrostatics_state().qscore.point_lists;
  EXPECT_EQ(lists.geometry.nx, 5);
  EXPECT_EQ(lists.geometry.ny, 3);
  EXPECT_EQ(lists.geometry.nz, 3);
  EXPECT_EQ(lists.geometry.spacing, 0.5F);
  EXPECT_EQ(lists.geometry.centre[0], 4.0F);
  // One list head for each node: 5 * 3 * 3 = 45.
  EXPECT_EQ(lists.heads.size(), 45U);
  EXPECT_EQ(qscore_pair_buried_point_lists(centre, extent, 5), 0);
}

class QscoreMacroTest : public qel_testing::QelRunTest {
 protected:
  // Sets both dielectrics, runs the macro and returns its result. The captured text replaces what
  // out held, so check one run's output before starting the next.
  int run_qscore(float inner, float outer, std::string& out) {
    vq_set_qel_inner_dielectric(inner, qel_);
    vq_set_qel_outer_dielectric(outer, qel_);
    int result = -1;
    out = vlt_test::printed([&] { result = vq_run_qel("qscore", qel_); });
    return result;
  }
};

TEST_F(QscoreMacroTest, TwoRunsFillTheMolecule) {
  // One atom at the origin with radius 2.0 and charge 1.0; the macro must copy both into the
  // Qscore molecule, as checked below.
  const int molecule = qel_testing::make_molecule({{0, 0, 0, 2.0F, 1.0F}});
  vq_set_qel_molecule(molecule, qel_);
  vq_set_qel_grid_spacing(0.5F, qel_);
  vq_set_qel_buffer_distance(4.0F, qel_);
  const int m = new_qscore_molecule();
  // The target is the Qscore molecule's pool index, a different number from the molecule handle
  // that supplies the atoms.
  vq_set_qel_target_molecule(m, qel_);
  std::string out;
  ASSERT_EQ(run_qscore(2.0F, 80.0F, out), 1) << out;
  EXPECT_TRUE(qel_testing::contains(out, "FIRST ATOM: ")) << out;
  EXPECT_TRUE(qel_testing::contains(out, "GRID  :  ")) << out;
  // This reference stays in use over the second run, so that run has to fill the same record in
  // place.
  const tk::qscore_molecule& record = *tk::find_qscore_molecule(m);
  EXPECT_NE(record.water_grid, 0);
  // With 2 against 80 only the water potential is stored. The uniform one stays unset until a run
  // with equal dielectrics.
  EXPECT_EQ(record.uniform_grid, 0);
  ASSERT_EQ(record.atom_count, 1);
  EXPECT_EQ(record.radii[0], 2.0F);
  EXPECT_EQ(record.charges[0], 1.0F);
  ASSERT_GT(record.accessible_count, 0);
  ASSERT_GT(record.molecular_count, 0);
  // Boundary points lie near the atom's surface and name an accessible
  // point; the surface energies of a positive ion in water are negative.
  float total = 0.0F;
  for (std::int32_t i = 0; i < record.molecular_count; ++i) {
    EXPECT_GE(record.accessible_index[static_cast<std::size_t>(i)], 0);
    EXPECT_LT(record.accessible_index[static_cast<std::size_t>(i)], record.accessible_count);
    total += record.surface_energies[static_cast<std::size_t>(i)];
  }
  EXPECT_LT(total, 0.0F);

  // Equal inner and outer dielectrics make this the uniform run, which also stores the accessible
  // mask. The water grid comes from the run before, so it takes both to complete the molecule.
  ASSERT_EQ(run_qscore(2.0F, 2.0F, out), 1) << out;
  EXPECT_TRUE(qel_testing::contains(out, "acc grid ")) << out;
  EXPECT_NE(record.uniform_grid, 0);
  ASSERT_NE(record.accessible_grid, 0);
  // The mask covers the atom's centre (radius + 1.4) but not a node 4 A out.
  const grid_contents mask = contents_of(record.accessible_grid);
  // The lookup below indexes this vector without a bounds check, so an empty mask must end the
  // test here.
  ASSERT_FALSE(mask.integers.empty());
  EXPECT_TRUE(mask.values.empty());
  const plain_grid& g = mask.geometry;
  // Reads the mask at the node nearest to (x, 0, 0). Adding 0.5 before the cut to int rounds to
  // the nearest node, which works because offsets from the low corner are not negative; an offset
  // of 3.0 at spacing 0.5 gives 6. In the flat index x runs fastest, then y, then z.
  const auto node = [&](float x) {
    const int i = static_cast<int>((x - tk::grid_low_corner(g, 0)) / g.spacing + 0.5F);
    const int j = static_cast<int>((0.0F - tk::grid_low_corner(g, 1)) / g.spacing + 0.5F);
    const int k = static_cast<int>((0.0F - tk::grid_low_corner(g, 2)) / g.spacing + 0.5F);
    return mask.integers[static_cast<std::size_t>(i + g.nx * (j + g.ny * k))];
  };
  EXPECT_EQ(node(0.0F), 1);
  // 3.0 is outside the atom's own radius of 2.0 but within 2.0 + 1.4 = 3.4, so this fails if the
  // mask covers the bare atom alone.
  EXPECT_EQ(node(3.0F), 1);
  // Only x is taken from the corner; y and z stay 0, so the node is in the middle of the high x
  // face.
  EXPECT_EQ(node(tk::grid_high_corner(g, 0)), 0);
}

TEST_F(QscoreMacroTest, AMissingMoleculeEndsTheRun) {
  const int molecule = qel_testing::make_molecule({{0, 0, 0, 2.0F, 1.0F}});
  vq_set_qel_molecule(molecule, qel_);
  vq_set_qel_grid_spacing(0.5F, qel_);
  vq_set_qel_buffer_distance(4.0F, qel_);
  // No Qscore molecule is made in this test, so index 4 names nothing; the run must return 0 and
  // give the index in its message.
  vq_set_qel_target_molecule(4, qel_);
  std::string out;
  EXPECT_EQ(run_qscore(2.0F, 80.0F, out), 0);
  EXPECT_TRUE(qel_testing::contains(out, "no Qscore molecule 4 to store the solve in\n")) << out;
}

}  // namespace
