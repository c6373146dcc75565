#include "bench/gromacs_input.h"

#include <cmath>
#include <stdexcept>

#include "bench/water_model.h"
#include "bench/water_model_nm.h"
#include "toolkit/foundation/text/text_format.h"

namespace vlt_bench {
namespace {

using vlt::toolkit::format_text;

using nm_units::kNmPerAngstrom;
// .gro numbers on a fixed grid: GROMACS reads the precision from the
// distance between the decimal points, n + 5 for n decimals, with one more
// decimal for velocities. 7 decimals of nm keep the 6 decimals of Angstrom
// the core reads from its own coordinate file.
constexpr int kPositionDecimals = 7;
constexpr int kFieldWidth = kPositionDecimals + 5;
constexpr double kLargestVelocity = 99.0;  // nm/ps: "-99.12345678" fills a field
// Residue and atom numbers wrap at five digits, as GROMACS writes them.
constexpr int kNumberWrap = 100000;

constexpr const char* kAtomNames[3] = {"OW", "HW1", "HW2"};

std::string groNumber(double value, int decimals) { return format_text("%*.*f", kFieldWidth, decimals, value); }

}  // namespace

std::string gromacsCoordinates(const WaterBox& box, std::span<const Point> velocities) {
  if (velocities.size() != box.positions.size())
    throw std::invalid_argument("one velocity per atom of the water box is needed");
  std::string text = format_text("%d flexible TIP3P waters of the benchmark\n%d\n", box.waters(), box.atoms());
  for (std::size_t i = 0; i < box.positions.size(); ++i) {
    const Point& p = box.positions[i];
    Point v{};
    for (std::size_t k = 0; k < 3; ++k) {
      v[k] = velocities[i][k] * kNmPerAngstrom;
      if (!(std::fabs(v[k]) <= kLargestVelocity)) throw std::invalid_argument("a velocity too large for a .gro file");
    }
    const int residue = static_cast<int>(i / 3 + 1) % kNumberWrap;
    const int atom = static_cast<int>(i + 1) % kNumberWrap;
    text += format_text("%5d%-5s%5s%5d", residue, "SOL", kAtomNames[i % 3], atom);
    for (const double x : p) text += groNumber(x * kNmPerAngstrom, kPositionDecimals);
    for (const double x : v) text += groNumber(x, kPositionDecimals + 1);
    text += '\n';
  }
  const double edge = box.edge * kNmPerAngstrom;
  text += format_text("%.7f %.7f %.7f\n", edge, edge, edge);
  return text;
}

std::string gromacsTopology(int waters) {
  std::string text =
      "; Flexible TIP3P water, the benchmark's model in nm and kJ/mol.\n"
      "[ defaults ]\n"
      "; nbfunc comb-rule gen-pairs fudgeLJ fudgeQQ: sigma and epsilon, arithmetic sigma, geometric epsilon\n"
      "1 2 no 1.0 1.0\n\n"
      "[ atomtypes ]\n"
      "; name at.num mass charge ptype sigma epsilon\n";
  text += format_text("OW 8 %.3f 0.0 A %.6f %.7f\n", kOxygenMass, nm_units::kOxygenSigma, nm_units::kOxygenEpsilon);
  text += format_text("HW 1 %.3f 0.0 A 0.0 0.0\n\n", kHydrogenMass);
  // nrexcl 2: no charge or van der Waals term between atoms of one water,
  // as the core leaves out its 1-2 and 1-3 pairs.
  text += "[ moleculetype ]\n; name nrexcl\nSOL 2\n\n";
  text += "[ atoms ]\n; nr type resnr residue atom cgnr charge mass\n";
  text += format_text("1 OW 1 SOL OW 1 %.3f %.3f\n", kOxygenCharge, kOxygenMass);
  text += format_text("2 HW 1 SOL HW1 1 %.3f %.3f\n", kHydrogenCharge, kHydrogenMass);
  text += format_text("3 HW 1 SOL HW2 1 %.3f %.3f\n\n", kHydrogenCharge, kHydrogenMass);
  // Harmonic bonds and angles (type 1), kb/2 (x - x0)^2; theta0 in degrees.
  text += "[ bonds ]\n; i j func b0 kb\n";
  text += format_text("1 2 1 %.5f %.1f\n", nm_units::kBondLength, nm_units::kBondForce);
  text += format_text("1 3 1 %.5f %.1f\n\n", nm_units::kBondLength, nm_units::kBondForce);
  text += "[ angles ]\n; i j k func theta0 k\n";
  text += format_text("2 1 3 1 %.2f %.3f\n\n", kHydrogenAngle, nm_units::kAngleForce);
  text += "[ system ]\nflexible TIP3P waters of the benchmark\n\n[ molecules ]\n";
  text += format_text("SOL %d\n", waters);
  return text;
}

std::string gromacsRunParameters(int steps) {
  // Energies and virial every step, as the core keeps them; no output
  // during the run.
  std::string text = format_text(
      "integrator = md\n"
      "dt = %.3f\n"
      "nsteps = %d\n"
      "nstcalcenergy = 1\n"
      "nstenergy = %d\n"
      "nstlog = %d\n"
      "nstxout = 0\nnstvout = 0\nnstfout = 0\nnstxout-compressed = 0\n",
      kGromacsTimeStep, steps, steps, steps);
  text += format_text(
      "cutoff-scheme = Verlet\n"
      "pbc = xyz\n"
      "rvdw = %.3f\n"
      "rcoulomb = %.3f\n"
      "vdwtype = Cut-off\n"
      // The core's quintic taper of the van der Waals energy from 0.65 of
      // the cutoff is GROMACS's potential switch.
      "vdw-modifier = Potential-switch\n"
      "rvdw-switch = %.4f\n"
      "DispCorr = no\n",
      nm_units::kCutoff, nm_units::kCutoff, nm_units::kSwitchStart);
  // The core keeps plain Coulomb forces up to the taper start (its energies
  // shifted by a constant there) and tapers them to 0 at the cutoff, which
  // GROMACS has no form for. A reaction field with epsilon-rf 1 is plain
  // Coulomb shifted to 0 at the cutoff: the core's forces up to the taper
  // start, and closest to the tapered ones overall; epsilon-rf 0 (a
  // conducting outside) would bend the force at every distance, by an
  // eighth of it at half the cutoff. grompp refuses Reaction-Field with
  // epsilon-rf equal to epsilon-r as pointless, since its Verlet scheme's
  // "Cut-off" is exactly that reaction field: so it is asked for by that name.
  text +=
      "coulombtype = Cut-off\n"
      "coulomb-modifier = Potential-shift\n"
      "epsilon-r = 1\n"
      "constraints = none\n"
      "tcoupl = no\n"
      "pcoupl = no\n"
      "gen-vel = no\n";
  return text;
}

}  // namespace vlt_bench
