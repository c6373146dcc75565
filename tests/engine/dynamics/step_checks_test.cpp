/*
 * Exercises checkStep, which lets a sound step pass and stops the run when an energy, position or
 * velocity is not finite or a coordinate no longer fits the frame file. The tests build a small
 * moving system with fresh, spoil one or two values, and compare the text that check cuts from the
 * log with the full expected message. They also pin down which fault is named when there are
 * several, with and without threads, and hold the coordinate limit against the formatter's own
 * output.
 */
#include "engine/dynamics/step_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/setup/coordinate_field.h"
#include "engine/setup/record_format.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::Engine;
using vlt_test::FatalStop;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The expected messages below spell this number out, padded to eight columns, so they have to
// change with it.
constexpr int kStep = 37;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

// Three atoms a few Angstrom apart, moving; the third inactive.
class StepChecksTest : public vlt_test::EngineFixture {
 protected:
  void fresh() {
    engine_ = vlt::engine::makeEngine(host_);
    openLog();
    vlt_test::placeActiveAtom(e(), 1, {0.5, -1.25, 2.0});
    vlt_test::placeActiveAtom(e(), 2, {-3.0, 4.5, 0.75});
    vlt_test::placeActiveAtom(e(), 3, {7.0, 0.0, -6.5});
    // placeActiveAtom serves all three atoms, so the third is made inactive afterwards, and the
    // count is lowered to agree with the flags.
    e().active_atoms.flag[3] = 0;
    e().active_atoms.count = 2;
    for (int i = 1; i <= 3; ++i) e().motion_arrays.velocity[at(i)] = {2.0 * i, -1.5, 0.25 * i};
    e().md_run_state.current_step = kStep;
  }

  // The stop's message, or "" when the step passes.
  std::string check(double potential, double kinetic, double total) {
    try {
      vlt::engine::checkStep(e(), " VERLET", potential, kinetic, total);
    } catch (const FatalStop&) {
      const std::string text = log();
      const std::size_t start = text.find(" VERLET  --  ");
      // A separate text, because an empty string would read as a step that passed.
      if (start == std::string::npos) return "(stopped without a message)";
      // Takes the first matching line of the log without its newline. If there is no newline, the
      // length is huge and substr stops at the end of the text.
      return text.substr(start, text.find('\n', start) - start);
    }
    return "";
  }
};

const std::string kEnergy = " VERLET  --  Non-finite Energy at Step      37; the Run has Blown Up";
// The atom number fills six columns, and the five blanks here leave room for one digit only. A
// larger atom needs its message written out, as the threaded test does for atom 3000.
std::string position(int atom) {
  return " VERLET  --  Non-finite Position of Atom     " + std::to_string(atom) +
         " at Step      37; the Run has Blown Up";
}
std::string velocity(int atom) {
  return " VERLET  --  Non-finite Velocity of Atom     " + std::to_string(atom) +
         " at Step      37; the Run has Blown Up";
}
std::string beyond(int atom) {
  return " VERLET  --  Atom     " + std::to_string(atom) +
         " at Step      37 has moved beyond the Coordinate Fields of the Frame File; the Run has Blown Up";
}

TEST_F(StepChecksTest, ABlownUpStepStopsNamingTheStepAndTheFirstFaultyAtom) {
  struct Case {
    const char* what;
    std::array<double, 3> energies;  // potential, kinetic, total
    std::function<void(Engine&)> change;
    std::string message;
  };
  const auto none = [](Engine&) {};
  const std::vector<Case> cases = {
      {"a sound step", {-12.5, 3.25, -9.25}, none, ""},
      {"potential NaN", {kNaN, 3.25, kNaN}, none, kEnergy},
      {"kinetic infinite", {-12.5, kInfinity, kInfinity}, none, kEnergy},
      {"only the total (with a piston's terms) infinite", {-12.5, 3.25, -kInfinity}, none, kEnergy},
      {"the energy before any atom", {kNaN, 3.25, kNaN}, [](Engine& e) { e.atom_coordinates.x[1] = kNaN; }, kEnergy},
      {"position NaN", {-12.5, 3.25, -9.25}, [](Engine& e) { e.atom_coordinates.y[2] = kNaN; }, position(2)},
      {"position of an inactive atom infinite", {-12.5, 3.25, -9.25},
       [](Engine& e) { e.atom_coordinates.z[3] = -kInfinity; }, position(3)},
      {"velocity NaN", {-12.5, 3.25, -9.25}, [](Engine& e) { e.motion_arrays.velocity[1][2] = kNaN; }, velocity(1)},
      {"velocity of an inactive atom, which never moves", {-12.5, 3.25, -9.25},
       [](Engine& e) { e.motion_arrays.velocity[3][0] = kNaN; }, ""},
      {"far out", {-12.5, 3.25, -9.25}, [](Engine& e) { e.atom_coordinates.x[2] = 1.0e7; }, beyond(2)},
      {"an inactive atom far out", {-12.5, 3.25, -9.25}, [](Engine& e) { e.atom_coordinates.y[3] = -1.0e7; },
       beyond(3)},
      {"the first of two", {-12.5, 3.25, -9.25},
       [](Engine& e) { e.atom_coordinates.z[3] = e.atom_coordinates.z[2] = 2.0e5; }, beyond(2)},
      {"a NaN named before the field", {-12.5, 3.25, -9.25},
       [](Engine& e) {
         // Both faults sit on atom 2, so this case settles the order within one atom: a value that
         // is not finite is named before a coordinate that is too large.
         e.atom_coordinates.x[2] = 1.0e7;
         e.motion_arrays.velocity[2][1] = kInfinity;
       },
       velocity(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.change(e());
    EXPECT_EQ(check(c.energies[0], c.energies[1], c.energies[2]), c.message);
    // A stop reports to the host exactly once and a sound step not at all. The counter belongs to
    // host_, which fresh keeps, so it is cleared by hand for the next case.
    EXPECT_EQ(host_.faulty_reports, c.message.empty() ? 0 : 1);
    host_.faulty_reports = 0;
  }
}

// Enough atoms for the threads to take several ranges: faults in two
// later ranges still name the first.
TEST_F(StepChecksTest, OnThreadsTheFirstFaultyAtomIsStillNamed) {
  fresh();
  constexpr int kAtoms = 5000;
  for (int i = 4; i <= kAtoms; ++i) vlt_test::placeActiveAtom(e(), i, {0.01 * i, -0.02 * i, 1.0});
  // All but atom 3, which fresh left inactive. The new atoms reach only x = 50 and y = -100, well
  // inside the field, so the first check has to pass.
  e().active_atoms.count = kAtoms - 1;
  e().pair_search.threads.requested = 4;
  EXPECT_EQ(check(-12.5, 3.25, -9.25), "");
  e().atom_coordinates.x[4500] = kNaN;
  // The lower atom has to win although its fault is the kind that comes second within one atom:
  // atom order counts before the kind of fault.
  e().atom_coordinates.y[3000] = 1.0e7;
  EXPECT_EQ(check(-12.5, 3.25, -9.25),
            " VERLET  --  Atom  3000 at Step      37 has moved beyond the Coordinate Fields of the Frame File; the Run "
            "has Blown Up");
}

// The positive side keeps every place before the point for digits, the
// negative side gives one to the sign; each value rounds to the field's
// decimals first. Every value is written as a frame would write it, so the
// check and the frame file agree.
TEST_F(StepChecksTest, TheCoordinateFieldsHoldWhatTheFrameFileWritesWithoutAsterisks) {
  struct Case {
    int digits;
    double value;
    bool fits;
  };
  // With DIGITS 4 the field has six decimals: 99999.999999 just fits, while 99999.9999996 rounds
  // to 100000.000000, one character too many. The sign takes a place, so -9999.9999996 already
  // fails by rounding to -10000.000000.
  const std::vector<Case> cases = {
      {4, 99999.999999, true},       {4, 99999.9999996, false},      {4, -9999.999999, true},
      {4, -9999.9999996, false},     {4, -10000.0, false},           {4, 1.0e7, false},
      {0, 99999.999999, true},       {6, 100000.0, false},           {7, 99999.99999999, true},
      {8, 99999.999999996, false},   {8, -9999.99999999, true},      {7, -10000.0, false},
      {9, 99999.9999999999, true},   {12, 100000.0, false},          {10, -9999.9999999999, true},
      {10, -9999.99999999996, false}, {4, -0.0000004, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DIGITS " << c.digits << ", " << c.value);
    const vlt::engine::CoordinateField field = vlt::engine::coordinateField(c.digits);
    const std::string written = vlt::engine::formatF(c.value, field.width, field.decimals);
    // formatF fills the field with asterisks when a value does not fit, which gives a verdict
    // independent of checkStep; both must agree with the table.
    EXPECT_EQ(written.find('*') == std::string::npos, c.fits) << written;
    // Has to come before the digits and the coordinate are set, since it replaces the engine that
    // holds them.
    fresh();
    e().output_switches.digits = c.digits;
    e().atom_coordinates.y[1] = c.value;
    EXPECT_EQ(check(-12.5, 3.25, -9.25), c.fits ? "" : beyond(1));
  }
}

}  // namespace
