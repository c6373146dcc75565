// Flow commands (molecule-list loops, gotos and labels) and the map and
// molecule actions, each run as a small script on a small molecule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/electrostatics/pb_solve_fixture.h"
#include "toolkit/electrostatics/commands/icosahedral_rotations.h"
#include "toolkit/electrostatics/entry/qel_run_entry.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/lists/list_object.h"

namespace {

using qel_testing::test_atom;
using vlt::toolkit::qel_run_state;
using vlt::toolkit::rotation_matrix;

// Every part appears in the text, each after the one before it.
testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& parts) {
  // The search resumes behind each match, so a part listed twice must occur twice in the text.
  // Taking the earliest match leaves the most text for the parts that follow, so a valid order is
  // not missed.
  std::size_t from = 0;
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part, from);
    if (at == std::string::npos) return testing::AssertionFailure() << "missing, or out of order: \"" << part << "\"";
    from = at + part.size();
  }
  return testing::AssertionSuccess();
}

// Gives the newest message of the global error queue, or an empty string when the queue is empty.
// errors.last is the offset in the shared buffer at which that message starts, and the copy runs
// up to its terminating zero.
std::string last_error() {
  const vlt::toolkit::MessageQueue& errors = vlt::toolkit::foundation_state().queues.errors;
  if (errors.count == 0) return {};
  return std::string(&errors.buffer[static_cast<std::size_t>(errors.last)]);
}

// Counts matches that do not overlap. The part must not be empty, or the search position would
// never advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Four charged atoms about the centroid (1, 0.75, 0.5).
const std::vector<test_atom> kMolecule = {
    {0, 0, 0, 1.5F, 0.5F}, {4, 0, 0, 2.0F, -0.5F}, {0, 3, 0, 1.0F, 0.25F}, {0, 0, 2, 1.0F, 0.25F}};

class QelFlowMapTest : public qel_testing::PbSolveTest {
 public:
  // Molecules of 10, 25 and 7 atoms (the first `count` of them), one after
  // the other as reading a list leaves them, molecule 0 current. Molecule k
  // lies along x from 100 k in steps of 0.25 with charges 0.5, 0.25 and 1.
  void load_list(int count) {
    // The count may be at most 3, the length of these tables. The charges give every molecule its
    // own total: 10 x 0.5 = 5, 25 x 0.25 = 6.25 and 7 x 1 = 7, so a printed total tells which
    // molecule was current.
    const std::vector<int> sizes = {10, 25, 7};
    const std::vector<float> charges = {0.5F, 0.25F, 1.0F};
    std::vector<test_atom> atoms;
    names_.clear();
    positions_.clear();
    ends_.clear();
    for (int k = 0; k < count; ++k) {
      for (int i = 0; i < sizes[k]; ++i) atoms.push_back({100.0F * k + 0.25F * i, 0, 0, 1.0F, charges[k]});
      // The names lie end to end, each closed by a zero, and positions_ records where each begins:
      // "a.pdb" takes 6 characters, so three names start at 0, 6 and 12.
      positions_.push_back(static_cast<std::int32_t>(names_.size()));
      for (char c : std::string(1, static_cast<char>('a' + k)) + ".pdb") names_.push_back(c);
      names_.push_back('\0');
      // The ends are running totals over the whole atom array, not sizes: 10, 35 and 42 for three
      // molecules.
      ends_.push_back(static_cast<std::int32_t>(atoms.size()));
    }
    load_atoms(atoms);
    // All molecules are loaded, but the count covers only the first, so this has to follow
    // load_atoms. The pointers below are taken once the vectors have stopped growing.
    state_->atom_count = sizes[0];
    state_->file_list_count = count;
    state_->file_list_text = names_.data();
    state_->file_list_pos = positions_.data();
    state_->list_atom_ends = ends_.data();
  }

  // A map of nx x ny x nz nodes with value f(node position).
  static void fill_map(plain_grid& grid, std::vector<float>& values, int nx, int ny, int nz, float spacing,
                       const std::function<float(float, float, float)>& f) {
    // The sizes and the spacing have to be in the grid before the loops, because node_position
    // reads them. The centre is read too but not set here, so a caller that wants another one sets
    // it first.
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.spacing = spacing;
    grid.inverse_spacing = 1.0F / spacing;
    values.assign(static_cast<std::size_t>(nx) * ny * nz, 0.0F);
    for (int k = 0; k < nz; ++k) {
      for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
          // x runs fastest, then y, then z: in a 65 x 33 x 33 map, one step in y is 65 values and
          // one step in z is 65 x 33 = 2145.
          values[static_cast<std::size_t>(i + nx * (j + ny * k))] =
              f(node_position(grid, 0, i), node_position(grid, 1, j), node_position(grid, 2, k));
        }
      }
    }
    // The grid only borrows the vector, which must stay alive and must not be resized while the
    // map is in use.
    grid.values = values.data();
  }

  // The nodes lie symmetrically about the centre. With 65 nodes, spacing 1 and centre 1, index 0
  // is at 1 - 32 = -31, index 32 at 1 and index 64 at 33.
  static float node_position(const plain_grid& grid, int axis, int index) {
    const int n = axis == 0 ? grid.nx : axis == 1 ? grid.ny : grid.nz;
    return grid.centre[axis] + (static_cast<float>(index) - static_cast<float>(n - 1) * 0.5F) * grid.spacing;
  }

  // Each axis has its own slope, so a mix-up of axes changes the values.
  static float ramp(float x, float y, float z) { return 0.5F * x - y + 2.0F * z; }

  // grid: a linear map about (1, 2, 3) at spacing 1 that keeps the model name.
  void ramp_map(plain_grid& grid, int nx, int ny, int nz) {
    // The centre has to be set before fill_map, which computes the node values from it.
    grid.centre[0] = 1.0F;
    grid.centre[1] = 2.0F;
    grid.centre[2] = 3.0F;
    grid.name = model_name_;
    fill_map(grid, map_a_, nx, ny, nz, 1.0F, ramp);
  }

  // Leaves the centre and the name of the grid as they are, which the swap cases rely on.
  static void constant_map(plain_grid& grid, std::vector<float>& values, int n, float spacing, float value) {
    fill_map(grid, values, n, n, n, spacing, [value](float, float, float) { return value; });
  }

  std::vector<char> names_;
  std::vector<std::int32_t> positions_;
  std::vector<std::int32_t> ends_;
  std::vector<float> map_a_;
  std::vector<float> map_b_;
  char model_name_[16] = "molecular";
};

// One script with what it should print, in order, and what it must not print. The loop runs all
// cases through the same steps, so a new case needs only a row in the table.
struct flow_case {
  const char* name;
  int list_molecules;  // 0: one molecule, no list
  std::string script;
  std::vector<std::pair<int, std::string>> arguments;  // flow entry, argument as a macro might write it
  std::int32_t result;
  std::vector<std::string> in_order;
  std::vector<std::string> absent;
  std::int32_t atom_count_after;  // -1: not checked
  std::string queued_error;       // empty: none expected
};

TEST_F(QelFlowMapTest, FlowScriptsFollowTheirLoopsAndGotos) {
  // The centre after "endlist" shows what the loop leaves behind. Within the loop the centres are
  // the middles of the rows: 9 x 0.25 / 2 = 1.125, 100 + 24 x 0.25 / 2 = 103 and 200 + 6 x 0.25 /
  // 2 = 200.75. Afterwards the pointers are back at molecule 0 while the count is still the last
  // molecule's 7, so the centre covers its first 7 atoms: 6 x 0.25 / 2 = 0.75.
  const std::string loop_body =
      "flow: dolist\n"
      "center: all of molecule\n"
      "action: noforces\n"
      "flow: endlist\n"
      "center: all of molecule\n";
  // A goto looks ahead first and then from the beginning. In the backward case the commands are
  // numbered 0 to 6: goto middle goes from 0 to 3 and reports the 2 commands between them; goto
  // top goes from 4 back to 1 and reports the difference, 3. Ahead, a goto text may be the
  // beginning of the label's, as "ski" is of "skip"; going back, the label text may be the
  // beginning of the goto's, as "to" is of "top". A label found neither way ends the run with
  // result 0 and a queued error.
  const std::vector<flow_case> cases = {
      {"three molecules",
       3,
       loop_body,
       {},
       1,
       {"Starting a loop over the list of molecules with that from a.pdb\n", "by all atoms= 1.125000 0.000000",
        "total charge= 5.000000", "Incrementing list loop to 2, molecule from file b.pdb\n",
        "by all atoms= 103.000000 0.000000", "total charge= 6.250000",
        "Incrementing list loop to 3, molecule from file c.pdb\n", "by all atoms= 200.750000 0.000000",
        "total charge= 7.000000", "restoring atom + list pointers, exiting list loop\n",
        "by all atoms= 0.750000 0.000000"},
       {"Incrementing list loop to 4"},
       7, ""},
      {"a list of one", 1, loop_body, {}, 1,
       {"total charge= 5.000000", "restoring atom + list pointers, exiting list loop\n"},
       {"Incrementing list loop"}, 10, ""},
      {"no list", 0, loop_body, {}, 1, {"no list to loop over!\n", "by all atoms="}, {"restoring atom"}, 4, ""},
      {"forward goto",
       0,
       "flow: goto skip\naction: translate_x 1.0\naction: translate_y 2.0\nflow: label skip\n"
       "action: translate_z 3.0\n",
       {},
       1,
       {"looking for label: skip\n", "2 commands skipped and jumping to label: skip\n",
        "translate center by 0.000000 0.000000 3.000000"},
       {"checking from the beginning", "1.000000 0.000000 0.000000"},
       -1, ""},
      {"backward goto",
       0,
       "flow: goto middle\nflow: label top\nflow: goto end\nflow: label middle\nflow: goto top\n"
       "flow: label end\naction: translate_z 3.0\n",
       {},
       1,
       {"looking for label: middle\n", "2 commands skipped and jumping to label: middle\n", "looking for label: top\n",
        "checking from the beginning\n", "3 commands skipped and jumping to label: top\n", "looking for label: end\n",
        "2 commands skipped and jumping to label: end\n", "translate center by 0.000000 0.000000 3.000000"},
       {},
       -1, ""},
      {"forward: a goto text that begins the label's",
       0,
       "flow: goto ski\naction: translate_x 1.0\nflow: label skip\naction: translate_z 3.0\n",
       {{0, "ski"}},
       1,
       {"1 commands skipped and jumping to label: ski", "translate center by 0.000000 0.000000 3.000000"},
       {"1.000000 0.000000 0.000000"},
       -1, ""},
      {"backward: a label text that begins the goto's",
       0,
       "flow: goto fwd\nflow: label to\nflow: goto end\nflow: label fwd\nflow: goto top\nflow: label end\n"
       "action: translate_z 3.0\n",
       {{1, "to"}},
       1,
       {"3 commands skipped and jumping to label: top\n", "translate center by 0.000000 0.000000 3.000000"},
       {"could not find"},
       -1, ""},
      {"forward does not take a label that only begins the goto's text",
       0,
       "flow: goto skip\naction: translate_x 1.0\nflow: label ski\n",
       {{1, "ski"}},
       0,
       {"checking from the beginning\n", "could not find label: skip\n"},
       {"translate center"},
       -1,
       "could not find label: skip\n"},
      {"missing label ends the run",
       0,
       "action: translate_y 2.0\nflow: goto nowhere\naction: translate_x 1.0\n",
       {},
       0,
       {"translate center by 0.000000 2.000000", "looking for label: nowhere\n", "checking from the beginning\n",
        "could not find label: nowhere\n"},
       {"1.000000 2.000000", "exiting QEL", "..continuing"},
       -1,
       "could not find label: nowhere\n"},
  };
  for (const flow_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own state, since loops, gotos and translations all leave traces in it.
    fresh_state();
    if (c.list_molecules > 0) {
      load_list(c.list_molecules);
    } else {
      load_atoms(kMolecule);
    }
    vlt_test::printed([&] {
      parse_control_script(qel_, c.script, state_->parsed_script, 1, static_cast<int>(c.script.size()));
    });
    // Written after the parse, so the interpreter compares exactly this text, with no line end
    // behind it. The index counts flow commands only: in "goto skip, translate_x, label ski" the
    // label is flow entry 1 although it is the third command.
    for (const auto& [entry, argument] : c.arguments) state_->parsed_script.flow.at(entry).argument = argument;
    // The error queue is global and outlives the cases, so a case that expects no error compares
    // the count with the one before its run and not with zero.
    const std::int32_t errors_before = vlt::toolkit::foundation_state().queues.errors.count;
    qel_testing::solve_run r;
    r.out = vlt_test::printed([&] { r.result = vlt::toolkit::run_qel_commands(qel_, *state_); });
    EXPECT_EQ(r.result, c.result) << r.out;
    EXPECT_TRUE(in_order(r.out, c.in_order)) << r.out;
    for (const std::string& part : c.absent) EXPECT_EQ(occurrences(r.out, part), 0U) << part << "\n" << r.out;
    if (c.queued_error.empty()) {
      EXPECT_EQ(vlt::toolkit::foundation_state().queues.errors.count, errors_before);
    } else {
      EXPECT_EQ(last_error(), c.queued_error);
    }
    if (c.atom_count_after >= 0) {
      EXPECT_EQ(state_->atom_count, c.atom_count_after);
    }
    // With a list, the end of the loop must put the pointers back to the start of the whole arrays
    // and the index back to molecule 0; otherwise a second loop would start in the middle of the
    // list.
    if (c.list_molecules > 0) {
      EXPECT_EQ(state_->atoms, atoms_.data());
      EXPECT_EQ(state_->charges, charges_.data());
      EXPECT_EQ(state_->in_list_loop, 0);
      EXPECT_EQ(state_->list_index, 0);
    }
  }
}

// The run entry loads the list attached to the QEL object and the composer
// wraps the solve of "forces" in dolist and endlist: one solve per molecule.
TEST_F(QelFlowMapTest, TheForcesMacroSolvesEveryMoleculeOfAList) {
  const int list = vq_make_list();
  // The molecules have 10, 25 and 7 atoms of charge 0.1, so the totals 1.0, 2.5 and 0.7 tell in
  // the output which one was solved.
  for (int n : {10, 25, 7}) {
    std::vector<test_atom> atoms;
    for (int i = 0; i < n; ++i) atoms.push_back({static_cast<float>(i), 0, 0, 1.5F, 0.1F});
    const int molecule = qel_testing::make_molecule(atoms);
    vq_set_molecule_file_name(("m" + std::to_string(n) + ".pdb").c_str(), molecule);
    vq_add_to_list(molecule, list);
  }
  vq_set_qel_molecule_list(list, qel_);
  std::int32_t result = -1;
  const std::string out = vlt_test::printed([&] { result = vq_run_qel("forces", qel_); });
  EXPECT_EQ(result, 1) << out;
  EXPECT_TRUE(in_order(out, {"Starting a loop over the list of molecules with that from m10.pdb\n",
                             "total charge= 1.000000", "Incrementing list loop to 2, molecule from file m25.pdb\n",
                             "total charge= 2.500000", "Incrementing list loop to 3, molecule from file m7.pdb\n",
                             "total charge= 0.700000", "restoring atom + list pointers, exiting list loop\n",
                             "exiting QEL\n"}))
      << out;
  // One stored energy per molecule shows that the solve itself ran inside the loop, not just the
  // loop messages.
  EXPECT_EQ(vq_get_qel_solvation_energy_count(qel_), 3);
}

// A rigid motion leaves this unchanged, so comparing it before and after tests that a rotation
// neither stretches nor shears the molecule.
float distance(const pdb_atom_record& a, const pdb_atom_record& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// set_up runs after the atoms are loaded and before the script; check sees the state once the run
// has ended.
struct map_case {
  const char* name;
  std::function<void(QelFlowMapTest&, qel_run_state&)> set_up;
  std::string script;
  std::vector<std::string> in_order;
  std::function<void(const qel_run_state&)> check;
};

TEST_F(QelFlowMapTest, MapAndMoleculeActionScripts) {
  // Built from kMolecule and kept apart from the state, because the rotate action changes the
  // state's atoms in place.
  const std::vector<pdb_atom_record> original = [] {
    std::vector<pdb_atom_record> records;
    for (const test_atom& a : kMolecule) {
      pdb_atom_record r{};
      r.x = a.x;
      r.y = a.y;
      r.z = a.z;
      records.push_back(r);
    }
    return records;
  }();
  auto nothing = [](QelFlowMapTest&, qel_run_state&) {};
  auto unmoved = [&original](const qel_run_state& s) {
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_NEAR(s.atoms[i].x, original[i].x, 1e-5);
      EXPECT_NEAR(s.atoms[i].y, original[i].y, 1e-5);
      EXPECT_NEAR(s.atoms[i].z, original[i].z, 1e-5);
    }
  };
  // Cubic maps of n nodes per axis, all 3; 0 leaves the map without values.
  auto two_maps = [](int a_nodes, int b_nodes) {
    // The node counts are captured by value, because the returned function is called long after
    // two_maps has returned. The two maps get different spacings, 1 and 0.5, so that a swap can be
    // seen even in the geometry.
    return [a_nodes, b_nodes](QelFlowMapTest& t, qel_run_state& s) {
      if (a_nodes > 0) constant_map(s.grid, t.map_a_, a_nodes, 1.0F, 3.0F);
      if (b_nodes > 0) constant_map(s.gridB, t.map_b_, b_nodes, 0.5F, 3.0F);
    };
  };
  // A refused expansion must leave the map as it was. This covers one node per axis, 2000 cubed =
  // 8e9 nodes, which is beyond 32 bits, and 2e9 cubed = 8e27, which is beyond 64 bits as well, so
  // the size has to be judged without trusting a wrapped product.
  auto grid_unchanged = [](const qel_run_state& s) {
    EXPECT_EQ(s.grid.nx, 65);
    EXPECT_FLOAT_EQ(s.grid.spacing, 1.0F);
  };
  // Shared with the case that has no maps at all, hence the test for null. A refused subtraction
  // would show here as 0 in place of 3.
  auto still_three = [](const qel_run_state& s) {
    if (s.grid.values != nullptr) {
      EXPECT_FLOAT_EQ(s.grid.values[0], 3.0F);
    }
  };
  // Each row runs on a fresh copy of the four-atom molecule and must end with result 1, the
  // refused actions included: these print their reason and the run goes on, unlike a goto without
  // its label.
  const std::vector<map_case> cases = {
      {"rotate 3 is the identity", nothing, "action: rotate 3\n",
       {"molecule rotated by icos rotation 3\n", "molecule rotated by icos rotation 3\n"}, unmoved},
      {"rotate 48 turns half about x through the centroid", nothing, "action: rotate 48\n", {},
       [](const qel_run_state& s) {
         // A half turn about x through the centroid (1, 0.75, 0.5) keeps x and mirrors the rest:
         // atom 0 at the origin goes to y = 2 x 0.75 = 1.5 and z = 2 x 0.5 = 1.
         EXPECT_NEAR(s.atoms[0].x, 0.0F, 1e-5);
         EXPECT_NEAR(s.atoms[0].y, 1.5F, 1e-5);
         EXPECT_NEAR(s.atoms[0].z, 1.0F, 1e-5);
       }},
      {"rotate 1 by its rows", nothing, "action: rotate 1\n", {},
       [](const qel_run_state& s) {
         // p = (3, -0.75, -0.5) from the centroid (1, 0.75, 0.5).
         EXPECT_NEAR(s.atoms[1].x, 1.0F + 0.309018F * 3.0F - 0.951056F * 0.75F, 1e-5);
         // Each new coordinate is a matrix row times p, plus the centroid. Using columns instead
         // would flip the sign of both 0.951056 terms, so this case settles which way the matrix
         // is applied.
         EXPECT_NEAR(s.atoms[1].y, 0.75F - 0.951056F * 3.0F - 0.309018F * 0.75F, 1e-5);
         EXPECT_NEAR(s.atoms[1].z, 0.0F, 1e-5);
       }},
      {"all 60 rotations keep distances and the centroid", nothing,
       [] {
         std::string s;
         // The rotations build on one another, each starting from the atoms the previous one left.
         // Rounding adds up over 60 steps, which is why the tolerances here are wider than the
         // 1e-5 of a single rotation.
         for (int n = 1; n <= 60; ++n) s += "action: rotate " + std::to_string(n) + "\n";
         return s;
       }(),
       {"molecule rotated by icos rotation 60\n"},
       [&original](const qel_run_state& s) {
         // Sums the coordinates for the centroid. Each rotation turns about it, so it has to stay
         // at (1, 0.75, 0.5) through all 60.
         float c[3] = {0, 0, 0};
         for (std::size_t i = 0; i < original.size(); ++i) {
           for (std::size_t j = i + 1; j < original.size(); ++j)
             EXPECT_NEAR(distance(s.atoms[i], s.atoms[j]), distance(original[i], original[j]), 1e-3);
           c[0] += s.atoms[i].x;
           c[1] += s.atoms[i].y;
           c[2] += s.atoms[i].z;
         }
         EXPECT_NEAR(c[0] / 4.0F, 1.0F, 1e-4);
         EXPECT_NEAR(c[1] / 4.0F, 0.75F, 1e-4);
         EXPECT_NEAR(c[2] / 4.0F, 0.5F, 1e-4);
       }},
      {"a rotation outside the table is refused and the run goes on", nothing,
       "action: rotate 61\naction: rotate 0\naction: translate_z 1\n",
       {"no icos rotation 61 (1 to 60), molecule not rotated\n", "no icos rotation 0 (1 to 60)",
        "translate center by 0.000000 0.000000 1.000000"},
       unmoved},
      {"translate_0 switches off, translate_y on again", nothing,
       "action: translate_x 0.5\naction: translate_0\n",
       {"translate center by 0.500000 0.000000 0.000000 grid units\n", "removing translational offset\n"},
       [](const qel_run_state& s) {
         // translate_0 clears only the switch and leaves the stored offset. That is why a later
         // translate_y brings back the 0.5 in x, as the next case shows.
         EXPECT_EQ(s.translation_on, 0);
         EXPECT_FLOAT_EQ(s.translation[0], 0.5F);
       }},
      {"translate_y after translate_0 keeps x", nothing,
       "action: translate_x 0.5\naction: translate_0\naction: translate_y 1.5\n",
       {"removing translational offset\n", "translate center by 0.500000 1.500000 0.000000 grid units\n"},
       [](const qel_run_state& s) { EXPECT_EQ(s.translation_on, 1); }},
      {"expand map 65x33x33 to 129x65x65",
       [](QelFlowMapTest& t, qel_run_state& s) { t.ramp_map(s.grid, 65, 33, 33); },
       "action: expand map 129 65 65\naction: exit\n",
       {"change grid to 129 65 65\n", "Exiting QEL\n"},
       [](const qel_run_state& s) {
         const plain_grid& g = s.grid;
         // These stop the check at once if the size is wrong, because the loops below index the
         // values by it.
         ASSERT_EQ(g.nx, 129);
         ASSERT_EQ(g.ny, 65);
         ASSERT_EQ(g.nz, 65);
         // The map keeps its extent while the node count changes: 64 steps of 1 become 128 steps
         // of 0.5. The script ends with "exit" because the normal end would purge the new map
         // before it could be checked.
         EXPECT_FLOAT_EQ(g.spacing, 0.5F);
         EXPECT_FLOAT_EQ(g.inverse_spacing, 2.0F);
         EXPECT_FLOAT_EQ(g.centre[0], 1.0F);
         EXPECT_FLOAT_EQ(g.centre[2], 3.0F);
         EXPECT_STREQ(g.name, "molecular");
         // The work grid must not keep a pointer to the values, which now belong to grid.
         EXPECT_EQ(s.grid_temp.values, nullptr);
         int boundary_nonzero = 0;
         for (int k = 0; k < g.nz; ++k) {
           for (int j = 0; j < g.ny; ++j) {
             for (int i = 0; i < g.nx; ++i) {
               const float v = g.values[i + g.nx * (j + g.ny * k)];
               // Nodes on the outer faces are expected to be exactly zero, although the ramp is
               // not zero there; only inner nodes are interpolated. Of those, a spread sample is
               // compared to keep the test quick.
               const bool face = i == 0 || j == 0 || k == 0 || i == g.nx - 1 || j == g.ny - 1 || k == g.nz - 1;
               if (face) {
                 boundary_nonzero += v != 0.0F ? 1 : 0;
               } else if ((i + j + k) % 37 == 0) {
                 // A linear map is reproduced exactly by the trilinear rule.
                 const float want = QelFlowMapTest::ramp(QelFlowMapTest::node_position(g, 0, i),
                                                            QelFlowMapTest::node_position(g, 1, j),
                                                            QelFlowMapTest::node_position(g, 2, k));
                 ASSERT_NEAR(v, want, 1e-3) << i << " " << j << " " << k;
               }
             }
           }
         }
         EXPECT_EQ(boundary_nonzero, 0);
       }},
      {"expand map without a map",
       nothing, "action: expand map 129 65 65\n", {"change grid to 129 65 65\n", "no map to expand!\n"},
       [](const qel_run_state& s) { EXPECT_EQ(s.grid.values, nullptr); }},
      {"expand map to one node per axis",
       [](QelFlowMapTest& t, qel_run_state& s) { t.ramp_map(s.grid, 65, 33, 33); },
       "action: expand map 1 65 65\n", {"expanded map needs 2 or more nodes per axis\n"}, grid_unchanged},
      {"expand map beyond what a table can hold",
       [](QelFlowMapTest& t, qel_run_state& s) { t.ramp_map(s.grid, 65, 33, 33); },
       "action: expand map 2000 2000 2000\naction: expand map 2000000000 2000000000 2000000000\n",
       {"no space!\n", "no space!\n"}, grid_unchanged},
      {"subtract maps of equal maps", two_maps(3, 3), "action: subtract maps\n",
       {" subtracted map gridB from grid\n"},
       [](const qel_run_state& s) {
         // 3 - 3 at all 3 x 3 x 3 = 27 nodes, so the comparison can be exact.
         for (int k = 0; k < 27; ++k) ASSERT_EQ(s.grid.values[k], 0.0F);
       }},
      {"subtract maps without gridB", two_maps(3, 0), "action: subtract maps\n",
       {" ...can't!gridB not assigned\n"}, still_three},
      {"subtract maps without either map", two_maps(0, 0), "action: subtract maps\n",
       {" ...can't!gridB not assigned\ngrid not assigned\n"}, still_three},
      {"subtract maps of unequal sizes", two_maps(3, 4), "action: subtract maps\n",
       {" ...can't!grids of unequal sizes\n"}, still_three},
      {"subtract maps of equal node counts but other shapes",
       [](QelFlowMapTest& t, qel_run_state& s) {
         // Both maps are filled with 2 x 2 x 2 = 8 nodes and then relabelled as 4 x 2 x 1 and 2 x
         // 4 x 1. The buffers still fit, and the totals agree, so only a comparison axis by axis
         // can refuse them.
         constant_map(s.grid, t.map_a_, 2, 1.0F, 3.0F);
         constant_map(s.gridB, t.map_b_, 2, 1.0F, 3.0F);
         s.grid.nx = 4;
         s.grid.ny = 2;
         s.grid.nz = 1;
         s.gridB.nx = 2;
         s.gridB.ny = 4;
         s.gridB.nz = 1;
       },
       "action: subtract maps\n", {" ...can't!grids of unequal sizes\n"}, still_three},
      {"swap maps exchanges all but the name", two_maps(3, 4), "action: swap maps\n",
       {" swopped maps grid and gridB\n"},
       [](const qel_run_state& s) {
         // The nodes, spacing and inverse spacing of gridB arrive together. The name belongs to
         // the grid and not to the map, so grid keeps "molecular" and gridB stays without one.
         EXPECT_EQ(s.grid.nx, 4);
         EXPECT_FLOAT_EQ(s.grid.spacing, 0.5F);
         EXPECT_FLOAT_EQ(s.grid.inverse_spacing, 2.0F);
         EXPECT_EQ(s.gridB.nx, 3);
         EXPECT_STREQ(s.grid.name, "molecular");
         EXPECT_EQ(s.gridB.name, nullptr);
       }},
      {"swap maps twice restores both", two_maps(3, 4), "action: swap maps\naction: swap maps\n",
       {" swopped maps grid and gridB\n", " swopped maps grid and gridB\n"},
       [](const qel_run_state& s) {
         EXPECT_EQ(s.grid.nx, 3);
         EXPECT_FLOAT_EQ(s.grid.spacing, 1.0F);
         EXPECT_EQ(s.gridB.nx, 4);
         EXPECT_FLOAT_EQ(s.gridB.spacing, 0.5F);
         EXPECT_STREQ(s.grid.name, "molecular");
       }},
  };
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_state();
    load_atoms(kMolecule);
    // Set before set_up, so the swap cases have a name in grid that must stay where it is.
    state_->grid.name = model_name_;
    c.set_up(*this, *state_);
    const qel_testing::solve_run r = run(c.script);
    EXPECT_EQ(r.result, 1) << r.out;
    EXPECT_TRUE(in_order(r.out, c.in_order)) << r.out;
    // Every one of these actions goes on to the charge totals.
    EXPECT_TRUE(in_order(r.out, {"action item: ", "total charge= 0.500000"})) << r.out;
    // Runs after the script's end, so it may look at arrays only where the fixture owns them or
    // where the script ended with "exit".
    c.check(*state_);
  }
}

// The translation moves the solve's grid centre by whole spacings, and only
// while it is switched on.
TEST_F(QelFlowMapTest, TheSolveMovesItsGridByTheTranslation) {
  load_atoms(kMolecule);
  const std::string none = qel_testing::solve_script(2.0F, 80.0F, 1.0F, 16.0F, "", "action: solve, iterations=2\n");
  const std::string off = qel_testing::solve_script(2.0F, 80.0F, 1.0F, 16.0F,
                                                    "action: translate_x 0.5\naction: translate_0\n",
                                                    "action: solve, iterations=2\n");
  const std::string on = qel_testing::solve_script(2.0F, 80.0F, 1.0F, 16.0F,
                                                   "action: translate_x 0.5\naction: translate_0\n"
                                                   "action: translate_y 2\n",
                                                   "action: solve, iterations=2\n");
  // The untranslated run comes first and supplies the centre that the other two are measured
  // against.
  ASSERT_EQ(run(none).result, 1);
  // A copy, because fresh_state replaces the state. Only its centre and spacing are used
  // afterwards, not the values it points to.
  const plain_grid plain = state_->grid;
  fresh_state();
  const qel_testing::solve_run switched_off = run(off);
  ASSERT_EQ(switched_off.result, 1);
  EXPECT_EQ(occurrences(switched_off.out, "TRANSLATING!"), 0U);
  for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(state_->grid.centre[axis], plain.centre[axis]);
  fresh_state();
  const qel_testing::solve_run switched_on = run(on);
  ASSERT_EQ(switched_on.result, 1);
  EXPECT_TRUE(in_order(switched_on.out, {"TRANSLATING! 0.500000 2.000000 0.000000\n"})) << switched_on.out;
  // Offsets are in grid units, so 0.5 moves the centre by half a spacing. This 0.5 was given
  // before translate_0 and counts again because translate_y switched the translation back on.
  EXPECT_FLOAT_EQ(state_->grid.centre[0], plain.centre[0] + 0.5F * plain.spacing);
  EXPECT_FLOAT_EQ(state_->grid.centre[1], plain.centre[1] + 2.0F * plain.spacing);
  EXPECT_FLOAT_EQ(state_->grid.centre[2], plain.centre[2]);
}

// Matrix product a b, with the nine elements stored row by row: row r, column c is at r * 3 + c.
// The result starts at zero because the terms are added into it.
rotation_matrix product(const rotation_matrix& a, const rotation_matrix& b) {
  rotation_matrix m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    }
  }
  return m;
}

// The largest deviation of a single element, so a tolerance applied to it bounds all nine.
float largest_difference(const rotation_matrix& a, const rotation_matrix& b) {
  float d = 0.0F;
  for (int i = 0; i < 9; ++i) d = std::fmax(d, std::fabs(a[i] - b[i]));
  return d;
}

// Gives the number of the first entry within the tolerance, counted from 1 as in the scripts, or 0
// if there is none. The tolerance has to be small against the differences between entries, or a
// neighbour would be taken for a match.
int entry_matching(const rotation_matrix& m, float tolerance) {
  const auto& table = vlt::toolkit::icosahedral_rotations();
  for (std::size_t e = 0; e < table.size(); ++e) {
    if (largest_difference(table[e], m) <= tolerance) return static_cast<int>(e) + 1;
  }
  return 0;
}

TEST(IcosahedralRotations, FormTheGroupInTheFixedOrder) {
  const auto& table = vlt::toolkit::icosahedral_rotations();
  // Six-decimal rounding leaves errors of a few 1e-6; products stay within 2e-5.
  constexpr float kRounding = 2e-5F;
  std::set<int> distinct;
  for (std::size_t e = 0; e < table.size(); ++e) {
    SCOPED_TRACE(e + 1);
    const rotation_matrix& m = table[e];
    rotation_matrix transposed{};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) transposed[c * 3 + r] = m[r * 3 + c];
    }
    // A rotation times its transpose is the identity, which is entry 3 of the table. A determinant
    // of +1 then rules out reflections, which would pass this first test.
    EXPECT_LE(largest_difference(product(m, transposed), *vlt::toolkit::icosahedral_rotation(3)), kRounding);
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                      m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1.0F, kRounding);
    // Two entries closer than 1e-3 would both give the number of the earlier one, and the set
    // would end up with fewer than 60 members.
    distinct.insert(entry_matching(m, 1e-3F));
    // Closure: the product of any two entries must be in the table again, 60 x 60 = 3600 products
    // in all.
    for (const rotation_matrix& other : table) EXPECT_GT(entry_matching(product(m, other), kRounding), 0);
  }
  EXPECT_EQ(distinct.size(), 60U);

  // Turns about z by -72, -144, 0, 72 and 144 degrees: cos and sin in m11 and m21.
  const float degrees[5] = {-72, -144, 0, 72, 144};
  for (int e = 1; e <= 5; ++e) {
    const rotation_matrix m = *vlt::toolkit::icosahedral_rotation(e);
    // Degrees to radians. For entry 1, -72 degrees gives a cosine near 0.309017 and a sine near
    // -0.951057, which the six-decimal table values meet within 2e-6.
    const double t = degrees[e - 1] * 3.14159265358979 / 180.0;
    EXPECT_NEAR(m[0], std::cos(t), 2e-6) << e;
    EXPECT_NEAR(m[3], std::sin(t), 2e-6) << e;
    EXPECT_EQ(m[8], 1.0F) << e;
  }
  const rotation_matrix one = {0.309018F, 0.951056F, 0, -0.951056F, 0.309018F, 0, 0, 0, 1};
  const rotation_matrix half_x = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  const rotation_matrix six = {-0.809019F, 0.262863F, 0.525730F, 0.262867F, -0.638195F,
                               0.723607F,  0.525728F, 0.723609F, 0.447214F};
  // Compared exactly and by position, since scripts choose a rotation by its number: table[0] is
  // rotation 1, table[47] rotation 48 and table[5] rotation 6. A reordered table would still pass
  // the group tests above.
  EXPECT_EQ(table[0], one);
  EXPECT_EQ(table[47], half_x);
  EXPECT_EQ(table[5], six);
  // Entries 46 to 50 turn z over, and applying one twice gives the identity, so they are half
  // turns about axes in the xy plane.
  for (int e = 46; e <= 50; ++e) {
    const rotation_matrix m = *vlt::toolkit::icosahedral_rotation(e);
    EXPECT_EQ(m[8], -1.0F) << e;
    EXPECT_LE(largest_difference(product(m, m), *vlt::toolkit::icosahedral_rotation(3)), kRounding) << e;
  }
  // Numbers outside 1 to 60 give an empty optional. The rotate action needs this to refuse 0 and
  // 61, and the dereferences above are valid because they stay inside the range.
  EXPECT_FALSE(vlt::toolkit::icosahedral_rotation(0).has_value());
  EXPECT_FALSE(vlt::toolkit::icosahedral_rotation(61).has_value());
}

}  // namespace
