/*
 * Gives each atom its partial charge and then makes one charge site per atom, with the centres
 * used for neighbour and neutral groups. Charges settle in layers: positive CHARGE lines change
 * the type table, the table is copied to the atoms, and negative CHARGE lines then replace single
 * atoms' values. buildSites has to run before the centre passes, because it makes every atom its
 * own centre and those passes change only the atoms their rule covers.
 */
#include "engine/setup/partial_charges.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/log_listing.h"
#include "engine/setup/record_format.h"

namespace vlt::engine {
namespace {

// Both masses are compared for exact equality in assignWaterCentres: an atom of mass 1.00794 does
// not count as hydrogen there.
constexpr double kHydrogenMass = 1.008;
constexpr double kOxygenMass = 15.999;

struct ChargeLine {
  int number = 0;  // a type when positive, an atom when negative
  double charge = 0.0;
};

// Both values must be there: a line that ends early or cannot be read is
// not a charge.
std::optional<ChargeLine> readChargeLine(const FixedText<kKeyLineLength>& line) {
  const KeywordLine keyword(line);
  if (!keyword.is("CHARGE ")) return std::nullopt;
  ChargeLine value;
  FreeFormat input(keyword.rest);
  if (!input.present() || !input.read(value.number)) return std::nullopt;
  if (!input.present() || !input.read(value.charge)) return std::nullopt;
  return value;
}

std::size_t at(int index) { return static_cast<std::size_t>(index); }

void write(Engine& e, std::string_view text) { e.files.write(e.io_units.output, text); }

void writeRow(Engine& e, int number, double charge) {
  // 6 + 6 + 6 + 12 = 30 columns. Both headings are 30 wide as well, so the charges end under the
  // last letter of "Charge"; change them together.
  write(e, Record().x(6).i(number, 6).x(6).f(charge, 12, 3).str());
}

void addTypeCharges(Engine& e) {
  bool listed = false;
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const std::optional<ChargeLine> line = readChargeLine(e.key_lines.lines[at(k)]);
    // Negative numbers are left for assignAtomCharges, and 0 is used by neither pass.
    if (!line || line->number <= 0) continue;
    if (!listed) {
      const std::string columns = Record().x(6).a("Atom Type").x(9).a("Charge").str();
      writeHeading(e, " Additional Atomic Partial Charge Parameters :", columns);
    }
    listed = true;
    if (line->number > kMaxTypes) {
      write(e, "");
      write(e, " KCHARGE  --  Too many Partial Charge Parameters");
      e.output_switches.abort = 1;
      // Goes on with the next line, so one run reports every number that is too large.
      continue;
    }
    // Replaces any value already in the table, so the parameter file has to be read before this.
    e.forcefield_tables.type_charge[at(line->number)] = line->charge;
    writeRow(e, line->number, line->charge);
  }
}

// Site k is atom k, so the site charges are the atom charges.
void buildSites(Engine& e) {
  ChargeList& sites = e.charge_list;
  sites.count = 0;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    ++sites.count;
    sites.atom[at(i)] = i;
    sites.neighbor_centre[at(i)] = i;
    sites.neutral_centre[at(i)] = i;
    sites.site_of_atom[at(i)] = i;
  }
}

void assignTypeCharges(Engine& e) {
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    const int type = e.atom_coordinates.type[at(i)];
    // An atom whose type lies outside 1..kMaxTypes gets charge 0.0 instead of an index outside the
    // table.
    e.charge_list.charge[at(i)] = type >= 1 && type <= kMaxTypes ? e.forcefield_tables.type_charge[at(type)] : 0.0;
  }
}

void assignAtomCharges(Engine& e) {
  const int n = e.atom_coordinates.count;
  bool listed = false;
  for (int k = 1; k <= e.key_lines.count; ++k) {
    const std::optional<ChargeLine> line = readChargeLine(e.key_lines.lines[at(k)]);
    // With n = 3, -3 means atom 3, while -4 names no atom and is skipped without a message.
    if (!line || line->number >= 0 || line->number < -n) continue;
    if (!listed) {
      const std::string columns = Record().x(8).a("Atom").x(12).a("Charge").str();
      writeHeading(e, " Additional Partial Charges for Specific Atoms :", columns);
    }
    listed = true;
    const int i = -line->number;
    writeRow(e, i, line->charge);
    // Must follow assignTypeCharges, which would overwrite it. With several lines for one atom the
    // last one holds.
    e.charge_list.charge[at(i)] = line->charge;
  }
}

// Bonded partners within the system: only they carry a site.
struct Partners {
  const Engine& e;
  bool sited(int k) const { return k >= 1 && k <= e.atom_coordinates.count; }
  std::span<const int> of(int i) const {
    // The clamp keeps the span inside the fixed-size array whatever the stored count says. The
    // span can still contain numbers without a site, so callers test sited themselves.
    const int listed = std::clamp(e.connectivity_lists.count[at(i)], 0, kMaxNeighbours);
    return std::span<const int>(e.connectivity_lists.neighbour[at(i)]).first(at(listed));
  }
  int count(int i) const {
    const std::span<const int> list = of(i);
    return static_cast<int>(std::count_if(list.begin(), list.end(), [this](int k) { return sited(k); }));
  }
};

// A singly bonded atom goes with its multiply bonded partner.
void assignGroupCentres(Engine& e) {
  const Partners partners{e};
  const bool neighbor = e.term_settings.neighbor_groups != 0;
  const bool neutral = e.term_settings.neutral_groups != 0;
  ChargeList& sites = e.charge_list;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    if (partners.count(i) != 1) continue;
    for (const int k : partners.of(i)) {
      // The partner must itself have more than one partner. In a CH3 group each hydrogen takes the
      // carbon as centre, but in a two-atom molecule both atoms stay their own centres.
      if (!partners.sited(k) || partners.count(k) <= 1) continue;
      if (neighbor) sites.neighbor_centre[at(i)] = k;
      if (neutral) sites.neutral_centre[at(i)] = k;
    }
  }
}

// The oxygen stands for every atom of a three-site water whose atoms are
// all bonded to each other.
void assignWaterCentres(Engine& e) {
  const Partners partners{e};
  const auto& mass = e.atom_identities.mass;
  const auto& neighbour = e.connectivity_lists.neighbour;
  for (int i = 1; i <= e.atom_coordinates.count; ++i) {
    // Both counts must be 2: then entries 0 and 1 are the whole list and both are sited, so they
    // can serve as indices below.
    if (e.connectivity_lists.count[at(i)] != 2 || partners.count(i) != 2) continue;
    const int a = neighbour[at(i)][0];
    const int b = neighbour[at(i)][1];
    if (partners.count(a) != 2 || partners.count(b) != 2) continue;
    if (mass[at(a)] != kHydrogenMass && mass[at(b)] != kHydrogenMass) continue;
    int& centre = e.charge_list.neutral_centre[at(i)];
    // Each atom sets only its own centre. With oxygen 1 and hydrogens 2 and 3, atom 1 takes
    // itself, and atoms 2 and 3 each find atom 1 among their partners. Without an oxygen the
    // centre stays as it was.
    if (mass[at(i)] == kOxygenMass) {
      centre = i;
    } else if (mass[at(a)] == kOxygenMass) {
      centre = a;
    } else if (mass[at(b)] == kOxygenMass) {
      centre = b;
    }
  }
}

}  // namespace

void kcharge(Engine& e) {
  addTypeCharges(e);
  assignTypeCharges(e);
  assignAtomCharges(e);
  buildSites(e);
  if (e.term_settings.neighbor_groups != 0 || e.term_settings.neutral_groups != 0) assignGroupCentres(e);
  if (e.term_settings.neutral_groups != 0) assignWaterCentres(e);
}

}  // namespace vlt::engine
