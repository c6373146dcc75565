/*
 * Feeds key lines to readPbTermSettings and compares the settings and warning lines that come
 * back. The tests go through read, which builds a new KeyLines on each call, so nothing carries
 * over from one reading to the next. They cover absent keys, valid values, repeated keys, grid
 * scale against grid spacing, keys without a value, and values that are refused with a warning
 * while the default stays.
 */
#include "engine/pb_term/pb_term_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/setup/areas.h"

namespace {

using vlt::engine::PbTermSettings;

struct Reading {
  PbTermSettings settings;
  std::vector<std::string> warnings;
};

Reading read(const std::vector<std::string>& lines) {
  auto keys = std::make_unique<vlt::engine::KeyLines>();
  keys->count = static_cast<int>(lines.size());
  // Key lines are numbered from 1: two lines fill slots 1 and 2 and give a count of 2. The index
  // is not checked against the capacity of KeyLines, so a test must keep its list short.
  for (std::size_t i = 0; i < lines.size(); ++i) keys->lines[i + 1].assign(lines[i]);
  Reading r;
  r.settings = vlt::engine::readPbTermSettings(*keys, r.warnings);
  return r;
}

TEST(PbTermSettings, WithoutQelKeysTheSolverKeepsItsOwnDefaults) {
  const Reading r = read({"PARAMETERS test", "EXTRATERM"});
  const PbTermSettings& s = r.settings;
  // The checks on spacing, dielectrics and boundary ask whether a value is present, not what it
  // is; an absent value leaves the choice to the solver.
  EXPECT_FALSE(s.grid_spacing);
  EXPECT_FALSE(s.inner_dielectric);
  EXPECT_FALSE(s.outer_dielectric);
  EXPECT_FALSE(s.boundary);
  EXPECT_FALSE(s.standard_status);
  EXPECT_FALSE(s.area_tension_given);
  EXPECT_EQ(s.area_tension, 0.025);
  EXPECT_EQ(s.convergence, 0.05);
  EXPECT_EQ(s.tessellation, 1);
  EXPECT_EQ(s.lookup, 0);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(PbTermSettings, ValuesReadFromKeys) {
  // The first keyword is in lower case on purpose of the check: keywords match in either case,
  // while the words given as values do not.
  const Reading r = read({"qel_gridspacing 0.8", "QEL_INNERDIELECTRIC 2.0", "QEL_OUTERDIELECTRIC 78.5",
                          "QEL_PRINTSTATUS STANDARD", "QEL_BOUNDARYCONDITIONS COULOMBIC", "QEL_AREATERM -0.01",
                          "QEL_CONVERGENCE 0.001", "QEL_AREASCHEME 2", "QEL_LOOKUP 1", "QEL_TRACE 3"});
  const PbTermSettings& s = r.settings;
  EXPECT_EQ(s.grid_spacing, 0.8);
  EXPECT_EQ(s.inner_dielectric, 2.0);
  EXPECT_EQ(s.outer_dielectric, 78.5);
  EXPECT_TRUE(s.standard_status);
  EXPECT_EQ(s.boundary, "full coulombic");
  EXPECT_TRUE(s.area_tension_given);
  EXPECT_EQ(s.area_tension, 0.01);  // the absolute value
  EXPECT_EQ(s.convergence, 0.001);
  // The sign keeps the key apart from the default: without the key the field is 1, and level 2 is
  // stored as -2.
  EXPECT_EQ(s.tessellation, -2);  // the triangle point set of level 2
  EXPECT_EQ(s.lookup, 1);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(PbTermSettings, LastLineWinsAndWordsAreExactCapitals) {
  const Reading r = read({"QEL_BOUNDARYCONDITIONS DIPOLAR", "QEL_BOUNDARYCONDITIONS coulombic",
                          "QEL_PRINTSTATUS STANDARD", "QEL_PRINTSTATUS SILENT", "QEL_LOOKUP 1", "QEL_LOOKUP 0"});
  EXPECT_EQ(r.settings.boundary, "dipolar");  // the lower-case word changes nothing
  // SILENT on the later line clears what STANDARD had set.
  EXPECT_FALSE(r.settings.standard_status);
  EXPECT_EQ(r.settings.lookup, 0);
}

TEST(PbTermSettings, GridScaleWinsOverSpacingWithTheWarningLines) {
  const Reading r = read({"QEL_GRIDSCALE 2.0", "QEL_GRIDSPACING 0.8"});
  // A scale is the reciprocal of a spacing: 1 / 2.0 = 0.5. The 0.8 loses although its line comes
  // later, so the rule that the last line wins holds within one keyword, not between these two.
  EXPECT_EQ(r.settings.grid_spacing, 0.5);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{" QEL:WARNING:", " Attempt to set grid space and grid scale"}));
}

TEST(PbTermSettings, KeysWithoutValues) {
  // The tension and convergence keep their setting; the level is negated.
  const Reading r = read({"QEL_AREATERM", "QEL_CONVERGENCE", "QEL_AREASCHEME", "QEL_LOOKUP"});
  EXPECT_TRUE(r.settings.area_tension_given);
  EXPECT_EQ(r.settings.area_tension, 0.025);
  EXPECT_EQ(r.settings.convergence, 0.05);
  // The default level 1 becomes -1, so a bare key still differs from an absent one.
  EXPECT_EQ(r.settings.tessellation, -1);
  EXPECT_EQ(r.settings.lookup, 0);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(PbTermSettings, DegenerateGridsAndDielectricsWarnAndKeepTheDefault) {
  struct Case {
    std::string line;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"QEL_GRIDSPACING 0", " QEL:WARNING: QEL_GRIDSPACING needs a value above 0; ignored"},
      {"QEL_GRIDSPACING", " QEL:WARNING: QEL_GRIDSPACING needs a value above 0; ignored"},
      {"QEL_GRIDSCALE -2", " QEL:WARNING: QEL_GRIDSCALE needs a value above 0; ignored"},
      {"QEL_GRIDSCALE", " QEL:WARNING: QEL_GRIDSCALE needs a value above 0; ignored"},
      {"QEL_INNERDIELECTRIC 0.0", " QEL:WARNING: QEL_INNERDIELECTRIC needs a value above 0; ignored"},
      {"QEL_OUTERDIELECTRIC", " QEL:WARNING: QEL_OUTERDIELECTRIC needs a value above 0; ignored"},
      {"QEL_GRIDSPACING x", " QEL:WARNING: QEL_GRIDSPACING value cannot be read; ignored"},
      {"QEL_AREATERM 1.0.0", " QEL:WARNING: QEL_AREATERM value cannot be read; ignored"},
  };
  for (const Case& c : cases) {
    const Reading r = read({c.line});
    EXPECT_FALSE(r.settings.grid_spacing) << c.line;
    EXPECT_FALSE(r.settings.inner_dielectric) << c.line;
    EXPECT_FALSE(r.settings.outer_dielectric) << c.line;
    EXPECT_FALSE(r.settings.area_tension_given) << c.line;
    EXPECT_EQ(r.settings.area_tension, 0.025) << c.line;
    // The whole list is compared, so a second warning for the same line would fail too.
    EXPECT_EQ(r.warnings, std::vector<std::string>{c.warning}) << c.line;
  }
  // A degenerate scale is no second grid key: the spacing stands, no pair warning.
  const Reading r = read({"QEL_GRIDSPACING 0.8", "QEL_GRIDSCALE 0"});
  EXPECT_EQ(r.settings.grid_spacing, 0.8);
  // The pair warning takes two entries, so a size of 1 leaves room only for the refusal of the
  // scale.
  EXPECT_EQ(r.warnings.size(), 1u);
}

}  // namespace
