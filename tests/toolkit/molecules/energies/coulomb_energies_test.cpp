/*
 * Tests electrostatic energies between two sets of charged atoms: the sum of charge products over
 * distances, times 560.737 and divided by the dielectric value. coulomb_energy is checked against
 * a separate double sum and hand values, and then serves as the reference for the form that takes
 * molecule handles and for the plain cases of dipole_energy. The latter turns a polar hydrogen and
 * its heavy atom into a dipole plus a remaining charge, and writes the changed charges back into
 * the caller's array. Special cases are recognised by their printed text, the message queue or the
 * counters.
 */
#include "toolkit/molecules/energies/coulomb_energies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/toolkit/molecules/molecule_fixture.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/molecules/atoms/pdb_atom_record.h"

namespace {

using molecule_testing::MoleculeTest;
using vlt::toolkit::coulomb_constant;

// The braces zero the fields that are not set here, so the energy functions see no leftover
// values.
pdb_atom_record atom(const char* name, float x, float y = 0.0f, float z = 0.0f) {
  pdb_atom_record record{};
  record.x = x;
  record.y = y;
  record.z = z;
  vlt::toolkit::set_field(record.atom_name, name);
  return record;
}

// queue.last is the offset of the newest message in a buffer of NUL-terminated texts, so the
// string ends where that message does. With no messages the result is empty.
std::string last_warning() {
  const auto& queue = vlt::toolkit::message_queues().warnings;
  return queue.count == 0 ? "" : std::string(queue.buffer.data() + queue.last);
}

class CoulombEnergies : public MoleculeTest {
 protected:
  // The warnings go through vq_printf with handle 0: make its level standard.
  void SetUp() override {
    MoleculeTest::SetUp();
    print_standard(vq_make_molecule());
  }
};

TEST_F(CoulombEnergies, MatchesAnIndependentDoubleSum) {
  // A fixed seed gives the same atoms and charges on every run.
  std::mt19937 generator(7);
  std::uniform_real_distribution<float> position(-5.0f, 5.0f), charge(-1.0f, 1.0f);
  std::vector<pdb_atom_record> a, b;
  std::vector<float> qa, qb;
  for (int i = 0; i < 6; ++i) {
    a.push_back(atom("C", position(generator), position(generator), position(generator)));
    qa.push_back(charge(generator));
  }
  for (int j = 0; j < 9; ++j) {
    b.push_back(atom("O", position(generator), position(generator), position(generator)));
    qb.push_back(charge(generator));
  }
  double expected = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      expected += double(qa[i]) * qb[j] / std::hypot(double(a[i].x) - b[j].x, double(a[i].y) - b[j].y,
                                                    double(a[i].z) - b[j].z);
  // The constant over the dielectric value 4, applied once to the finished sum.
  expected *= 560.737 / 4.0;
  const float energy = coulomb_energy(a.data(), qa.data(), 6, b.data(), qb.data(), 9, 4.0f);
  // The absolute part of the tolerance matters when charges of both signs nearly cancel and the
  // relative part shrinks towards zero.
  EXPECT_NEAR(energy, expected, 1e-4 * std::abs(expected) + 1e-5);
}

TEST_F(CoulombEnergies, HandCases) {
  const pdb_atom_record one = atom("C", 0.0f), two = atom("C", 1.0f);
  const float unit = 1.0f;
  // Unit charges at unit distance give the constant itself, so exact equality can be asked for.
  EXPECT_EQ(coulomb_energy(&one, &unit, 1, &two, &unit, 1, 1.0f), 560.737f);
  EXPECT_EQ(coulomb_energy(&one, &unit, 1, &two, &unit, 1, 80.0f), 560.737f / 80.0f);
  // Opposite charges 2 A apart attract: -560.737 / 2.
  const pdb_atom_record far = atom("C", 2.0f);
  const float minus = -1.0f;
  EXPECT_FLOAT_EQ(coulomb_energy(&one, &unit, 1, &far, &minus, 1, 1.0f), -280.3685f);
}

TEST_F(CoulombEnergies, CoincidentPairsAreLeftOutAndCounted) {
  const std::vector<pdb_atom_record> a = {atom("C", 0.0f), atom("C", 0.0f)};
  const std::vector<pdb_atom_record> b = {atom("C", 0.0f), atom("C", 2.0f)};
  // The second atom of a has no charge: it adds nothing, coincident or not.
  const std::vector<float> qa = {1.0f, 0.0f}, qb = {1.0f, 1.0f};
  testing::internal::CaptureStdout();
  const float energy = coulomb_energy(a.data(), qa.data(), 2, b.data(), qb.data(), 2, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: 1 charges were coincident. these interactions were ignored\n");
  // Of the four pairs, one is coincident and counted, one lies 2 A apart and gives 280.3685, and
  // the two with the uncharged atom add nothing. That atom also coincides with an atom of b, yet
  // the warning says 1.
  EXPECT_FLOAT_EQ(energy, 560.737f / 2.0f);
}

TEST_F(CoulombEnergies, HydrogensAreCappedOthersNot) {
  const pdb_atom_record hydrogen = atom("HG1", 0.5f), carbon = atom("C", 0.5f), other = atom("O", 0.0f);
  const float unit = 1.0f;
  testing::internal::CaptureStdout();
  // At 0.5 A the uncapped energy would be twice the constant, 1121.474. The cap treats the
  // distance as 1.0 and halves it.
  EXPECT_FLOAT_EQ(coulomb_energy_capped(&hydrogen, &unit, 1, &other, &unit, 1, 1.0f, 1.0f), 560.737f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: 1 H-interactions where less than 1.000000.  These distances were capped \n");
  testing::internal::CaptureStdout();
  // The same place and charge under a carbon name keeps the real distance of 0.5. The capture runs
  // on through the next call, and the exact text compared there also shows that this one printed
  // nothing.
  EXPECT_FLOAT_EQ(coulomb_energy_capped(&carbon, &unit, 1, &other, &unit, 1, 1.0f, 1.0f), 2.0f * 560.737f);
  // A coincident hydrogen is left out, not capped.
  const pdb_atom_record on_top = atom("H", 0.0f);
  EXPECT_EQ(coulomb_energy_capped(&on_top, &unit, 1, &other, &unit, 1, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: 1 charges were coincident. these interactions were ignored\n");
}

TEST_F(CoulombEnergies, BetweenMolecules) {
  const int a = molecule_testing::five_atom_molecule();
  const int b = vq_make_molecule();
  vq_set_molecule_atom_number(2, b);
  const float xyz[6] = {0, 5, 0, 3, 0, 4};
  const float charges[2] = {1.0f, -0.5f};
  vq_set_molecule_coordinates(xyz, b);
  vq_set_molecule_charges(charges, b);
  // Atom i of the five-atom molecule lies at (i, 0.5 i, -i).
  std::vector<pdb_atom_record> records_a;
  // The same atoms written out as records, so that the handle form can be compared with
  // coulomb_energy.
  for (int i = 0; i < 5; ++i) records_a.push_back(atom("C", float(i), 0.5f * i, -1.0f * i));
  const std::vector<pdb_atom_record> records_b = {atom("C", 0, 5, 0), atom("C", 3, 0, 4)};
  const float charges_a[5] = {-1, 0.5f, 0, 0.25f, 1};
  // Starts at a value the checks do not expect, so a call that wrote nothing would be noticed.
  float energy = -1.0f;
  EXPECT_EQ(molecule_coulomb_energy(a, b, 2.0f, &energy), 0);
  EXPECT_FLOAT_EQ(energy, coulomb_energy(records_a.data(), charges_a, 5, records_b.data(), charges, 2, 2.0f));

  // Without charges there is nothing to sum: an error, and energy 0.
  const int bare = vq_make_molecule();
  vq_set_molecule_atom_number(2, bare);
  vq_set_molecule_coordinates(xyz, bare);
  const int errors = error_count();
  // The return value is 0 here as well as in the successful call above, so a caller learns of the
  // failure from the error count; an energy of 0 could also be a real sum.
  EXPECT_EQ(molecule_coulomb_energy(a, bare, 2.0f, &energy), 0);
  EXPECT_EQ(energy, 0.0f);
  EXPECT_EQ(error_count(), errors + 1);
}

// Target: a hydrogen (atom 0) 1 A from its oxygen (atom 2); a nitrogen
// (atom 3) also lies within the bond but comes later. Ligand: one charge
// 3 A from the oxygen and 2 A from the hydrogen.
class DipoleEnergy : public CoulombEnergies {
 protected:
  // The order of the target atoms is part of the test: OG is 1.0 and N 1.1 from the hydrogen, both
  // within the bond limit of 1.2 passed in run, and the hydrogen goes with the oxygen.
  std::vector<pdb_atom_record> target = {atom("H", 1.0f), atom("C", 10.0f, 10.0f, 10.0f), atom("OG", 0.0f),
                                         atom("N", 1.0f, 1.1f)};
  std::vector<pdb_atom_record> ligand = {atom("C", 3.0f)};
  std::vector<float> target_charges = {0.4f, 0.0f, -0.8f, 0.0f};
  std::vector<float> ligand_charges = {1.0f};

  // Calls dipole_energy on the member arrays and returns the printed text through out.
  // target_charges may be different afterwards, so a test that needs the original values has to
  // copy them first.
  float run(std::string& out) {
    testing::internal::CaptureStdout();
    const float energy =
        dipole_energy(target.data(), target_charges.data(), 4, ligand.data(), ligand_charges.data(), 1, 1.0f, 1.2f);
    out = testing::internal::GetCapturedStdout();
    return energy;
  }
};

TEST_F(DipoleEnergy, PolarHydrogenBecomesADipole) {
  std::string out;
  const float energy = run(out);
  // Dipole -0.4 at the oxygen, +0.4 at the hydrogen, seen by the ligand;
  // then the oxygen's changed charge -0.4 against the ligand.
  const double dipole_to_ligand = 560.737 * (-0.4 / 3.0 + 0.4 / 2.0);
  // The parts are 37.38 and -74.77, together -37.38. That equals the plain sum with the first
  // charges, 560.737 * (-0.8 / 3 + 0.4 / 2), because splitting off the dipole moves charge between
  // terms without changing the total.
  const double plain = 560.737 * (-0.4 / 3.0);
  EXPECT_NEAR(energy, dipole_to_ligand + plain, 1e-3);
  // The hydrogen's 0.4 has gone to the oxygen, -0.8 + 0.4 = -0.4, and the hydrogen is left with 0.
  // Without this change its charge would be counted twice.
  EXPECT_EQ(target_charges, (std::vector<float>{0.0f, 0.0f, -0.4f, 0.0f}));
  EXPECT_EQ(ligand_charges, std::vector<float>{1.0f});
  EXPECT_NE(out.find("1 target protons\n0 ligand protons\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dipole->ligand energy 37.38"), std::string::npos) << out;
  EXPECT_NE(out.find("dipole->target energy 0.000000\n"), std::string::npos) << out;
}

TEST_F(DipoleEnergy, HydrogenChargesOutsideTheUnitIntervalStayPlain) {
  // 1.0 is the edge case: the interval leaves it out, so it is treated like 1.5 and -0.3.
  for (const float charge : {1.5f, 1.0f, -0.3f}) {
    SCOPED_TRACE(charge);
    // Both arrays are set again on each pass, since run works on them in place.
    target_charges = {charge, 0.0f, -0.8f, 0.0f};
    ligand_charges = {1.0f};
    const std::vector<float> before = target_charges;
    const float plain = coulomb_energy(target.data(), before.data(), 4, ligand.data(), ligand_charges.data(), 1, 1.0f);
    const int warnings = warning_count();
    std::string out;
    EXPECT_FLOAT_EQ(run(out), plain);
    EXPECT_EQ(target_charges, before);
    // The whole printed text: the warning is looked for in the message queue, not in the output.
    EXPECT_EQ(out, "0 target protons\n0 ligand protons\n");
    EXPECT_EQ(warning_count(), warnings + 1);
    EXPECT_NE(last_warning().find("target atom number 0"), std::string::npos) << last_warning();
  }
}

TEST_F(DipoleEnergy, WithoutPolarHydrogensThePlainEnergy) {
  // Carbons take the places of O and N with the charges unchanged, so the hydrogen still has
  // neighbours in reach but no polar one, and no dipole is made.
  target[2] = atom("CB", 0.0f);
  target[3] = atom("CG", 1.0f, 1.1f);
  const std::vector<float> before = target_charges;
  const float plain = coulomb_energy(target.data(), before.data(), 4, ligand.data(), ligand_charges.data(), 1, 1.0f);
  std::string out;
  EXPECT_FLOAT_EQ(run(out), plain);
  EXPECT_EQ(out, "0 target protons\n0 ligand protons\n");
  EXPECT_EQ(target_charges, before);
}

}  // namespace
