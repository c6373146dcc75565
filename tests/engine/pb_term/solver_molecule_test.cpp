/*
 * Checks the radius that solverRadius gives for an atomic number, and the flat arrays that
 * solverMolecule builds from the engine's atoms and charge sites. The first test walks a table of
 * ranges; the second places three atoms and two charge sites in the fixture's engine before it
 * converts them.
 */
#include "engine/pb_term/solver_molecule.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/setup/area_index.h"
#include "engine/setup/engine_context.h"
#include "tests/engine/setup/engine_fixture.h"

namespace {

using vlt::engine::at;
using vlt::engine::solverRadius;

// The solver's radii by ranges of atomic number, as the term hands them to
// the toolkit (Angstrom).
struct RadiusRange {
  int first;
  int last;
  float radius;
};
// The ranges join without a gap or overlap from 0 to 118, so the loop below tests each atomic
// number once.
constexpr RadiusRange kRanges[] = {
    {0, 0, 0.0F},   {1, 2, 1.0F},   {3, 5, 1.2F},   {6, 6, 1.7F},   {7, 7, 1.65F},  {8, 8, 1.6F},
    {9, 9, 1.2F},   {10, 10, 2.0F}, {11, 12, 1.2F}, {13, 13, 1.6F}, {14, 14, 1.7F}, {15, 17, 1.9F},
    {18, 18, 2.0F}, {19, 20, 1.4F}, {21, 118, 2.0F},
};

TEST(SolverRadius, EveryElementTakesTheRadiusOfItsRange) {
  for (const RadiusRange& range : kRanges) {
    for (int z = range.first; z <= range.last; ++z) EXPECT_EQ(solverRadius(z), range.radius) << "atomic number " << z;
  }
  EXPECT_EQ(solverRadius(-1), 0.0F);
}

class SolverMoleculeTest : public vlt_test::EngineFixture {};

TEST_F(SolverMoleculeTest, AtomsTakeTheirElementsRadiusAndTheirSitesCharge) {
  // Nitrogen, oxygen and iron; the oxygen has no charge site.
  const int elements[] = {7, 8, 26};
  for (int atom = 1; atom <= 3; ++atom) {
    vlt_test::placeActiveAtom(e(), atom, {1.0 * atom, -0.5, 2.0});
    e().atom_identities.atomic_number[at(atom)] = elements[atom - 1];
    e().atom_identities.name[at(atom)].assign(atom == 1 ? "N  " : atom == 2 ? "O  " : "FE ");
  }
  auto& sites = e().charge_list;
  sites.count = 2;
  // A site names its atom by number. Site 2 belongs to atom 3, so atom 2 must come out with charge
  // 0.0 and not take the second charge in the list.
  sites.atom[1] = 1;
  sites.charge[1] = -0.25;
  sites.atom[2] = 3;
  sites.charge[2] = 2.0;

  const vlt::engine::SolverMolecule m = vlt::engine::solverMolecule(e());
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.radii, (std::vector<float>{1.65F, 1.6F, 2.0F}));
  EXPECT_EQ(m.charges, (std::vector<float>{-0.25F, 0.0F, 2.0F}));
  EXPECT_EQ(m.xyz, (std::vector<float>{1.0F, -0.5F, 2.0F, 2.0F, -0.5F, 2.0F, 3.0F, -0.5F, 2.0F}));
  // A name takes four characters, three of text and a closing null, so eight characters cover the
  // first two atoms.
  EXPECT_EQ(std::vector<char>(m.names.begin(), m.names.begin() + 8),
            (std::vector<char>{'N', ' ', ' ', '\0', 'O', ' ', ' ', '\0'}));
}

}  // namespace
