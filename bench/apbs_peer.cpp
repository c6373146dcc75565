/*
 * Computes a solvation energy with APBS and turns the printed result into kT. runApbs writes the
 * atoms and an input file into a scratch directory, starts the program there, times the child
 * process and parses its captured output. The input asks for two solves that differ only in name
 * and exterior dielectric, and the printed difference between them is the energy kept. A run
 * without a usable energy comes back with solved false and a reason, while a file that cannot be
 * written throws.
 */
#include "bench/apbs_peer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <stdexcept>
#include <string_view>

#include "bench/child_process.h"
#include "bench/program_on_path.h"
#include "bench/scratch_directory.h"

namespace vlt_bench {
namespace {

constexpr double kKilojoulesPerKt = 2.4790;  // kJ/mol at 298.15 K
constexpr int kDimensionStep = 32;           // 2^(levels + 1) at four levels
constexpr std::string_view kEnergyLine = "Global net ELEC energy =";
constexpr const char* kMoleculeFile = "molecule.pqr";
constexpr const char* kInputFile = "solvation.in";

void writePqr(const std::filesystem::path& path, std::span<const PbAtom> atoms) {
  std::ofstream out(path);
  out << std::fixed << std::setprecision(6);
  int serial = 0;
  for (const PbAtom& a : atoms) {
    ++serial;
    // The serial serves as atom number and residue number, so each atom is a residue of its own.
    // Blanks separate the fields, so wide coordinates cannot run together.
    out << "ATOM " << serial << " C MOL " << serial << ' ' << a.x << ' ' << a.y << ' ' << a.z << ' ' << a.charge
        << ' ' << a.radius << '\n';
  }
  out << "END\n";
  // A failed open or write leaves the stream in its failed state, so one test after the last write
  // reports either.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One multigrid solve of the whole grid: smooth molecular surface with a
// 1.4 A probe, no ions, multiple Debye-Hueckel boundary values, B-spline
// charges.
void writeElecBlock(std::ostream& out, std::string_view name, int dimension, float spacing, double exterior) {
  // The grid is a cube of (dimension - 1) * spacing on a side: 97 points at 0.5 A span 48 A. It is
  // centred on the origin, not on the molecule, so the caller's coordinates have to lie around the
  // origin.
  out << "elec name " << name << "\n"
      << "  mg-manual\n"
      << "  dime " << dimension << ' ' << dimension << ' ' << dimension << "\n"
      << "  grid " << spacing << ' ' << spacing << ' ' << spacing << "\n"
      << "  gcent 0.0 0.0 0.0\n"
      << "  mol 1\n"
      << "  lpbe\n"
      << "  bcfl mdh\n"
      << "  pdie 1.0\n"
      << "  sdie " << exterior << "\n"
      << "  srfm smol\n"
      << "  chgm spl2\n"
      << "  sdens 10.0\n"
      << "  srad 1.4\n"
      << "  swin 0.3\n"
      << "  temp 298.15\n"
      << "  calcenergy total\n"
      << "  calcforce no\n"
      << "end\n";
}

void writeInput(const std::filesystem::path& path, int dimension, float spacing) {
  std::ofstream out(path);
  out << std::fixed << std::setprecision(4);
  out << "read\n  mol pqr " << kMoleculeFile << "\nend\n";
  // Both solves use the same grid, so the self-energy of the gridded charges is the same in each
  // and cancels in the difference.
  writeElecBlock(out, "solvated", dimension, spacing, 80.0);
  writeElecBlock(out, "reference", dimension, spacing, 1.0);
  out << "print elecEnergy solvated - reference end\nquit\n";
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The last energy line is the printed difference; kJ/mol.
std::optional<double> lastEnergy(std::string_view output) {
  const std::size_t at = output.rfind(kEnergyLine);
  if (at == std::string_view::npos) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise, so a short piece is copied.
  // Parsing skips leading blanks and stops at the text behind the number.
  const std::string rest(output.substr(at + kEnergyLine.size(), 64));
  char* end = nullptr;
  const double value = std::strtod(rest.c_str(), &end);
  // end stays at the start when no number was read, which tells that case from a real 0.
  if (end == rest.c_str()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> findApbs() { return findProgram("apbs"); }

int apbsDimension(int points) {
  // Rounds the number of intervals to the nearest multiple of 32, with one multiple as the least:
  // 100 points give 99 / 32, rounded to 3, so 97; 10 points give 33.
  const int steps = static_cast<int>(std::lround(static_cast<double>(points - 1) / kDimensionStep));
  return kDimensionStep * std::max(1, steps) + 1;
}

ApbsRun runApbs(const std::string& program, std::span<const PbAtom> atoms, int dimension, float spacing,
                int threads) {
  ScratchDirectory scratch("vlt-pb-apbs");
  writePqr(scratch.path() / kMoleculeFile, atoms);
  writeInput(scratch.path() / kInputFile, dimension, spacing);
  ChildOptions options;
  // The input file is passed, and itself names the molecule file, by bare name, so the child has
  // to run in the scratch directory.
  options.working_directory = scratch.path();
  options.environment.emplace_back("OMP_NUM_THREADS", std::to_string(threads));
  const auto start = std::chrono::steady_clock::now();
  const ChildResult child = runChild(program, {kInputFile}, options);
  const auto stop = std::chrono::steady_clock::now();
  ApbsRun run;
  run.dimension = dimension;
  run.threads = threads;
  run.seconds = std::chrono::duration<double>(stop - start).count();
  run.peak_kb = child.peak_kb;
  const std::optional<double> energy = lastEnergy(child.output);
  // A child ended by a signal has exit code -1, so the first test catches it too.
  if (child.exit_code != 0 || !energy) {
    run.failure = child.signal != 0 ? "killed by signal " + std::to_string(child.signal)
                                    : "exit code " + std::to_string(child.exit_code) + ", no energy line";
    return run;
  }
  run.solved = true;
  run.solvation_kt = *energy / kKilojoulesPerKt;
  return run;
}

}  // namespace vlt_bench
