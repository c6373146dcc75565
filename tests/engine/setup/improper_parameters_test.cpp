/*
 * Runs kimprop and kimptor on small hand-built molecules and checks the terms they store, the
 * records they echo and the limits they enforce. The tests write bonds, atom classes and key lines
 * straight into an engine, and these must be in place before the routine runs. The results are
 * then copied from the engine's lists, which count from 1, into plain vectors that can be compared
 * in order. Tests with a table of cases make a new engine for each case, so that no parameters or
 * terms carry over from the case before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/setup/atom_types.h"
#include "engine/setup/class_keys.h"
#include "engine/setup/force_field.h"
#include "engine/setup/valence_parameters.h"
#include "tests/engine/setup/engine_fixture.h"
#include "tests/engine/setup/forcefield_fixture.h"
#include "tests/engine/setup/topology_fixture.h"

namespace {

using ::testing::HasSubstr;
using vlt::engine::Engine;
using vlt_test::Bond;
using vlt_test::FatalStop;
using Atoms = std::array<int, 4>;

// A term as kimprop stores it, with the central atom first: {1, 4, 2, 3} is centre 1 with
// neighbours 4, 2 and 3. The force constant is the share left after division among the matching
// orderings, not the value written in the record.
struct Improper {
  Atoms atoms;
  double force_constant;
  double ideal_angle;
};

// A term as kimptor stores it, with the central atom in third place: {2, 3, 1, 4} has centre 1.
// Index 0 of the amplitudes is fold 1, and they too are shares of the values in the record.
struct Imptor {
  Atoms atoms;
  std::array<double, 3> amplitude;
};

class ImproperParametersTest : public vlt_test::EngineFixture {
 protected:
  void keys(const std::vector<std::string>& lines) {
    vlt_test::setKeyLines(e(), lines);
  }
  // Atom numbers start at 1, so numbers[0] belongs to atom 1 and slot 0 of the engine's arrays is
  // left alone. The atoms are all given atomic number 6 (carbon), which leaves the class as the
  // one property that differs between them.
  void classes(const std::vector<int>& numbers) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      e().atom_identities.atom_class[i + 1] = numbers[i];
      e().atom_identities.atomic_number[i + 1] = 6;
    }
  }
  // Atom 1 bonded to atoms 2, 3 and 4, with the classes given for atoms 1 to 4.
  void star(const std::vector<int>& numbers) {
    vlt_test::connect(e(), 4, {{1, 2}, {1, 3}, {1, 4}});
    classes(numbers);
  }
  // Copies slots 1 to count, so whatever lies beyond the count is ignored. A wrong count therefore
  // shows up as a vector of the wrong length.
  std::vector<Improper> impropers() const {
    const auto& list = engine_->improper_list;
    std::vector<Improper> terms;
    for (int i = 1; i <= list.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      terms.push_back({list.atoms[k], list.force_constant[k], list.ideal_angle[k]});
    }
    return terms;
  }
  std::vector<Imptor> imptors() const {
    const auto& list = engine_->imptor_list;
    std::vector<Imptor> terms;
    for (int i = 1; i <= list.count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The indexes are fold, term and value, and value 0 is the amplitude. Values 1 to 3 of the
      // same entry hold the phase, its cosine and its sine, which are left out here.
      terms.push_back({list.atoms[k], {list.fold[0][k][0], list.fold[1][k][0], list.fold[2][k][0]}});
    }
    return terms;
  }
};

// Terms are compared by position, so the order in which the routine finds them is part of what is
// tested. The size check must stay an ASSERT: it leaves this helper before the loop could index
// past the end of a shorter vector. It doesn't end the calling test, whose later checks still run.
void expectImpropers(const std::vector<Improper>& actual, const std::vector<Improper>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t t = 0; t < expected.size(); ++t) {
    EXPECT_EQ(actual[t].atoms, expected[t].atoms) << "term " << t + 1;
    EXPECT_DOUBLE_EQ(actual[t].force_constant, expected[t].force_constant) << "term " << t + 1;
    EXPECT_DOUBLE_EQ(actual[t].ideal_angle, expected[t].ideal_angle) << "term " << t + 1;
  }
}

// Amplitudes alone are compared here; phases are left to the tests that look at the stored folds
// directly.
void expectImptors(const std::vector<Imptor>& actual, const std::vector<Imptor>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t t = 0; t < expected.size(); ++t) {
    EXPECT_EQ(actual[t].atoms, expected[t].atoms) << "term " << t + 1;
    for (std::size_t f = 0; f < 3; ++f) {
      EXPECT_DOUBLE_EQ(actual[t].amplitude[f], expected[t].amplitude[f]) << "term " << t + 1 << " fold " << f + 1;
    }
  }
}

// A record is tried against the six orderings of the three neighbours, and its force constant is
// divided by the number that fit. With classes 1 1 1 all six fit, so 60.0 becomes 10.0 in each
// term; with 1 1 2 two fit, so 20.0 becomes 10.0; with 1 2 3 one fits and keeps the full 20.0. The
// angle is not divided.
TEST_F(ImproperParametersTest, ImproperDihedralsShareTheForceConstantAmongMatchingOrderings) {
  struct Case {
    std::string label;
    std::vector<int> classes;  // centre, then neighbours 2, 3, 4
    std::vector<std::string> keys;
    std::vector<Improper> expected;
  };
  // The key numbers in the labels count the orderings 234, 243, 324, 342, 423 and 432. For classes
  // 1 1 2, atom 4 is the odd one out: a record 5 1 1 2 fits orderings 1 and 3, and 5 2 1 1 fits 5
  // and 6. When two records fit, the terms of the earlier record come first, even where its
  // orderings have the higher numbers.
  const std::vector<Case> cases = {
      {"three equal neighbours", {5, 1, 1, 1}, {"IMPROPER 5 1 1 1 60.0 10.0"},
       {{{1, 2, 3, 4}, 10.0, 10.0}, {{1, 2, 4, 3}, 10.0, 10.0}, {{1, 3, 2, 4}, 10.0, 10.0},
        {{1, 3, 4, 2}, 10.0, 10.0}, {{1, 4, 2, 3}, 10.0, 10.0}, {{1, 4, 3, 2}, 10.0, 10.0}}},
      {"two equal, keys 1 and 3", {5, 1, 1, 2}, {"IMPROPER 5 1 1 2 20.0 0.0"},
       {{{1, 2, 3, 4}, 10.0, 0.0}, {{1, 3, 2, 4}, 10.0, 0.0}}},
      {"two equal, keys 5 and 6", {5, 1, 1, 2}, {"IMPROPER 5 2 1 1 20.0 0.0"},
       {{{1, 4, 2, 3}, 10.0, 0.0}, {{1, 4, 3, 2}, 10.0, 0.0}}},
      {"entries in table order", {5, 1, 1, 2}, {"improper 5 2 1 1 20.0 0.0", "improper 5 1 1 2 8.0 180.0"},
       {{{1, 4, 2, 3}, 10.0, 0.0}, {{1, 4, 3, 2}, 10.0, 0.0}, {{1, 2, 3, 4}, 4.0, 180.0},
        {{1, 3, 2, 4}, 4.0, 180.0}}},
      {"all different", {5, 1, 2, 3}, {"IMPROPER 5 3 1 2 20.0 -5.0"}, {{{1, 4, 2, 3}, 20.0, -5.0}}},
      {"centre class not first", {5, 1, 1, 1}, {"IMPROPER 1 5 1 1 20.0 0.0", "IMPROPER 1 1 1 5 20.0 0.0"}, {}},
      {"no entry", {5, 1, 1, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine_ = vlt::engine::makeEngine(host_);
    star(c.classes);
    keys(c.keys);
    // Switched on beforehand, so that the 0 expected for a case without terms can only come from
    // the routine.
    e().potential_switches.improper = 1;
    e().improper_list.count = 3;  // left over: the routine starts afresh
    vlt::engine::kimprop(e());
    expectImpropers(impropers(), c.expected);
    EXPECT_EQ(e().potential_switches.improper, c.expected.empty() ? 0 : 1);
    EXPECT_EQ(e().output_switches.abort, 0);
  }
}

// Here the centre's class stands third in the record, and the remaining classes are matched with
// the neighbours in the order written. After the classes come triples of amplitude, phase and
// fold. Sharing works as for the dihedrals: 0.6 and 1.2 over six orderings give 0.1 and 0.2.
TEST_F(ImproperParametersTest, ImproperTorsionsShareTheAmplitudesAmongMatchingOrderings) {
  struct Case {
    std::string label;
    std::vector<int> classes;
    std::vector<std::string> keys;
    std::vector<Imptor> expected;
  };
  // The orderings are numbered 23-4, 32-4, 24-3, 42-3, 34-2 and 43-2, with the centre before the
  // last atom. For classes 1 1 2 the record 2 1 5 1 needs atom 4 in front, which gives numbers 4
  // and 6. A record whose only fold is 4 still yields a term, with zero amplitudes, and so leaves
  // the switch on.
  const std::vector<Case> cases = {
      {"three equal neighbours", {5, 1, 1, 1}, {"IMPTORS 1 1 5 1 0.6 0.0 1 1.2 180.0 2 0.0 0.0 3"},
       {{{2, 3, 1, 4}, {0.1, 0.2, 0.0}}, {{3, 2, 1, 4}, {0.1, 0.2, 0.0}}, {{2, 4, 1, 3}, {0.1, 0.2, 0.0}},
        {{4, 2, 1, 3}, {0.1, 0.2, 0.0}}, {{3, 4, 1, 2}, {0.1, 0.2, 0.0}}, {{4, 3, 1, 2}, {0.1, 0.2, 0.0}}}},
      {"two equal, keys 1 and 2", {5, 1, 1, 2}, {"IMPTORS 1 1 5 2 1.0 180.0 2"},
       {{{2, 3, 1, 4}, {0.0, 0.5, 0.0}}, {{3, 2, 1, 4}, {0.0, 0.5, 0.0}}}},
      {"two equal, keys 4 and 6", {5, 1, 1, 2}, {"IMPTORS 2 1 5 1 1.0 180.0 2"},
       {{{4, 2, 1, 3}, {0.0, 0.5, 0.0}}, {{4, 3, 1, 2}, {0.0, 0.5, 0.0}}}},
      {"all different", {5, 1, 2, 3}, {"IMPTORS 3 2 5 1 0.5 0.0 3"}, {{{4, 3, 1, 2}, {0.0, 0.0, 0.5}}}},
      {"centre class not third", {5, 1, 1, 1}, {"IMPTORS 5 1 1 1 1.0 0.0 2", "IMPTORS 1 1 1 5 1.0 0.0 2"}, {}},
      {"fold 4 is dropped", {5, 1, 2, 3}, {"IMPTORS 3 2 5 1 0.5 0.0 4"}, {{{4, 3, 1, 2}, {0.0, 0.0, 0.0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine_ = vlt::engine::makeEngine(host_);
    star(c.classes);
    keys(c.keys);
    e().potential_switches.imptors = 1;
    vlt::engine::kimptor(e());
    expectImptors(imptors(), c.expected);
    EXPECT_EQ(e().potential_switches.imptors, c.expected.empty() ? 0 : 1);
    EXPECT_EQ(e().output_switches.abort, 0);
  }
}

// Three different neighbour classes leave one matching ordering, so a single term carries all
// three folds. The phase 540 is outside the range that is kept and is stored as 540 - 360 = 180.
TEST_F(ImproperParametersTest, ImproperTorsionPhasesAreKeptWithCosineAndSine) {
  star({5, 1, 2, 3});
  keys({"IMPTORS 3 2 5 1 0.5 -90.0 1 0.25 540.0 2 0.125 30.0 3"});
  vlt::engine::kimptor(e());
  ASSERT_EQ(e().imptor_list.count, 1);
  const double half_root3 = std::sqrt(3.0) / 2.0;
  // fold: phase, cosine, sine
  const std::array<std::array<double, 3>, 3> expected = {{{-90.0, 0.0, -1.0}, {180.0, -1.0, 0.0},
                                                          {30.0, half_root3, 0.5}}};
  for (std::size_t f = 0; f < 3; ++f) {
    const auto& term = e().imptor_list.fold[f][1];
    EXPECT_DOUBLE_EQ(term[1], expected[f][0]) << "fold " << f + 1;
    // The cosine of 90 degrees and the sine of 180 degrees don't come out as exactly zero in
    // floating point, so a small absolute tolerance is needed. A relative one would fail against
    // an expected 0.
    EXPECT_NEAR(term[2], expected[f][1], 1e-15) << "fold " << f + 1;
    EXPECT_NEAR(term[3], expected[f][2], 1e-15) << "fold " << f + 1;
  }
}

TEST_F(ImproperParametersTest, SharedSystemCarriesTermsOnlyAtItsTrivalentCentre) {
  write("shared.prm", std::string(vlt_test::kSharedParameters));
  vlt_test::connectShared(e());
  vlt_test::typeShared(e());
  // Entries that would fit ethane's carbons (four neighbours) if their
  // first three neighbours were taken for a centre.
  keys({"PARAMETERS shared.prm", "IMPROPER 4 4 5 5 8.0 0.0", "IMPROPER 4 5 5 5 8.0 0.0",
        "IMPTORS 2 2 3 1 0.75 180.0 2", "IMPTORS 4 5 4 5 1.0 0.0 3", "IMPTORS 5 5 4 5 1.0 0.0 3"});
  // field and katom have to run before the two routines under test: the parameter file named by
  // the key line must be read and the atoms must have their classes before records can be matched.
  vlt::engine::field(e());
  vlt::engine::katom(e());
  openLog();
  vlt::engine::kimprop(e());
  vlt::engine::kimptor(e());

  // Atom 1 (class 3) has neighbours 2 and 3 (class 2) and 4 (class 1): the
  // file's improper 3 1 2 2 reads keys 5 and 6; imptors 2 2 3 1 reads keys
  // 1 and 2, with the values of the key line, which replaced the file's.
  expectImpropers(impropers(), {{{1, 4, 2, 3}, 10.0, 0.0}, {{1, 4, 3, 2}, 10.0, 0.0}});
  // The key line's 0.75 is shared by two orderings, giving 0.375. The file's record for the same
  // classes also has an amplitude for fold 3; the 0.0 expected there shows that the whole record
  // is replaced and not merged fold by fold.
  expectImptors(imptors(), {{{2, 3, 1, 4}, {0.0, 0.375, 0.0}}, {{3, 2, 1, 4}, {0.0, 0.375, 0.0}}});
  // Fold 2, term 1, value 1, which is the phase.
  EXPECT_DOUBLE_EQ(e().imptor_list.fold[1][1][1], 180.0);
  EXPECT_EQ(e().potential_switches.improper, 1);
  EXPECT_EQ(e().potential_switches.imptors, 1);
  EXPECT_EQ(e().output_switches.abort, 0);
}

// No atoms are set up, so the echo doesn't depend on finding a term. Each heading appears once,
// before the first record of its kind.
TEST_F(ImproperParametersTest, EchoRecords) {
  openLog();
  keys({"IMPROPER 5 1 1 2 20.0 0.0", "IMPROPER 3 1 2 2 12.5 -180.0",
        "IMPTORS 1 2 5 3 0.5 180.0 2 0.25 0.0 3 0.125 0.0 4", "imptors 1 1 5 1 1.0 -190.0 1 0.0 0.0 0 2.0 0.0 2"});
  vlt::engine::kimprop(e());
  vlt::engine::kimptor(e());
  const std::string expected =
      "\n"
      " Additional Improper Dihedral Parameters :\n"
      "\n"
      "     Atom Classes            K(ID)          Angle\n"
      "\n"
      "    5   1   1   2           20.0000        0.0000\n"
      "    3   1   2   2           12.5000     -180.0000\n"
      "\n"
      " Additional Improper Torsion Parameters :\n"
      "\n"
      "     Atom Classes            1-Fold            2-Fold            3-Fold\n"
      "\n"
      "    1   2   5   3       0.0000    0.0     0.5000  180.0     0.2500    0.0\n"
      "    1   1   5   1       1.0000  170.0     0.0000    0.0     0.0000    0.0\n";
  EXPECT_EQ(log(), expected);
  const auto& stored = e().forcefield_tables.imptors.entry(2);
  EXPECT_EQ(stored.key, vlt::engine::writtenKey(1, 1, 5, 1));
  EXPECT_DOUBLE_EQ(stored.values.phase[0], 170.0);
  EXPECT_DOUBLE_EQ(stored.values.amplitude[1], 0.0);
}

// These routines treat an unusable record more mildly than readprm does: they log a message, set
// the abort switch and return, where readprm stops the run. A full table refuses new keys but
// still lets a key it holds be given new values.
TEST_F(ImproperParametersTest, FullTablesAndUnusableClassesDropTheRecord) {
  struct Case {
    std::string label;
    bool imptors;
    bool fill;  // every entry taken by another key first
    std::string line;
    std::string message;  // empty: stored
  };
  const std::vector<Case> cases = {
      {"improper table full", false, true, "IMPROPER 5 1 1 1 1.0 0.0",
       " KIMPROP  --  Too many Improper Dihedral Parameters"},
      {"improper key already held", false, true, "IMPROPER 1 1 1 200 1.0 0.0", ""},
      {"improper class above 250", false, false, "IMPROPER 5 1 251 1 1.0 0.0",
       " KIMPROP  --  Too many Atom Classes; Increase MAXCLASS"},
      {"improper negative class", false, false, "IMPROPER 5 -1 1 1 1.0 0.0",
       " KIMPROP  --  Too many Atom Classes; Increase MAXCLASS"},
      {"improper class 250", false, false, "IMPROPER 250 1 1 1 1.0 0.0", ""},
      {"imptors table full", true, true, "IMPTORS 1 1 5 1 1.0 0.0 1",
       " KIMPTOR  --  Too many Improper Torsion Parameters"},
      {"imptors key already held", true, true, "IMPTORS 1 1 1 7 1.0 0.0 1", ""},
      {"imptors class above 250", true, false, "IMPTORS 1 1 5 1000 1.0 0.0 1",
       " KIMPTOR  --  Too many Atom Classes; Increase MAXCLASS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    auto& improper = e().forcefield_tables.improper;
    auto& imptors = e().forcefield_tables.imptors;
    if (c.fill) {
      // Fills the 200 entries with keys 1 1 1 k, so entry k can be found again from the last class
      // of its key. The values stay at zero.
      for (int k = 1; k <= 200; ++k) {
        improper.entry(k).key = vlt::engine::writtenKey(1, 1, 1, k);
        imptors.entry(k).key = vlt::engine::writtenKey(1, 1, 1, k);
      }
    }
    keys({c.line});
    if (c.imptors) {
      vlt::engine::kimptor(e());
    } else {
      vlt::engine::kimprop(e());
    }
    const std::string text = log();
    // Picks the entry the record would change. In a filled table that is 200 for the key 1 1 1 200
    // and 7 for the key 1 1 1 7; in an empty table it is the first. A record that was dropped must
    // have left a 0.0 there.
    const double stored_value = c.imptors ? imptors.entry(c.fill ? 7 : 1).values.amplitude[0]
                                          : improper.entry(c.fill ? 200 : 1).values.force_constant;
    if (c.message.empty()) {
      EXPECT_EQ(e().output_switches.abort, 0);
      EXPECT_DOUBLE_EQ(stored_value, 1.0);
      EXPECT_THAT(text, ::testing::Not(HasSubstr("Too many")));
    } else {
      EXPECT_EQ(e().output_switches.abort, 1);
      EXPECT_DOUBLE_EQ(stored_value, 0.0);
      EXPECT_THAT(text, HasSubstr("\n\n" + c.message + "\n"));
      if (!c.fill) {
        EXPECT_EQ(improper.length(), 0);
        EXPECT_EQ(imptors.length(), 0);
      }
    }
  }
}

TEST_F(ImproperParametersTest, TermListsStopAtTheirCapacity) {
  struct Case {
    std::string label;
    std::string line;
    std::function<void(Engine&)> run;
    std::function<int(const Engine&)> count;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"improper dihedrals", "IMPROPER 2 1 1 1 6.0 0.0", vlt::engine::kimprop,
       [](const Engine& s) { return s.improper_list.count; },
       " KIMPROP  --  Too many Improper Dihedrals; Increase MAXIMP"},
      {"improper torsions", "IMPTORS 1 1 2 1 6.0 0.0 2", vlt::engine::kimptor,
       [](const Engine& s) { return s.imptor_list.count; },
       " KIMPTOR  --  Too many Improper Torsions; Increase MAXIMP"},
  };
  // Each centre with three neighbours of one class gives six terms: 2000
  // centres fill the 12000 terms exactly, one more overflows.
  for (const Case& c : cases) {
    // The smaller size proves that the last slot is usable, the larger that one term more is
    // refused. Testing one without the other would miss a limit that is off by one.
    for (const int centres : {2000, 2001}) {
      SCOPED_TRACE(c.label + ", " + std::to_string(centres) + " centres");
      engine_ = vlt::engine::makeEngine(host_);
      openLog();
      std::vector<Bond> bonds;
      std::vector<int> numbers;
      for (int k = 0; k < centres; ++k) {
        // Centres sit at atoms 1, 5, 9 and so on, each followed by its three neighbours. The
        // classes are appended in the same order, 2 for the centre and 1 for the neighbours, so
        // both must change together.
        const int centre = 4 * k + 1;
        for (int n = 1; n <= 3; ++n) bonds.emplace_back(centre, centre + n);
        numbers.insert(numbers.end(), {2, 1, 1, 1});
      }
      vlt_test::connect(e(), 4 * centres, bonds);
      classes(numbers);
      keys({c.line});
      if (centres == 2000) {
        c.run(e());
        EXPECT_EQ(c.count(e()), 12000);
      } else {
        EXPECT_THROW(c.run(e()), FatalStop);
        // The count has to stay at the capacity when the run stops, and not move on to 12001.
        EXPECT_EQ(c.count(e()), 12000);
        EXPECT_THAT(log(), HasSubstr("\n\n" + c.message + "\n"));
      }
    }
  }
}

}  // namespace
