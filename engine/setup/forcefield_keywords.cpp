/*
 * Applies one line of force-field text to the settings held in the engine. The line is
 * upper-cased, split into keyword and rest, and offered to five groups in turn until one
 * recognises the keyword. Three groups look it up in tables that tie a keyword to a struct member;
 * the other two compare names directly. Settings build up in place from line to line, so a later
 * line overrides an earlier one, and a term switch with ONLY first clears the switches set before
 * it.
 */
#include "engine/setup/forcefield_keywords.h"

#include <array>
#include <string>
#include <string_view>

#include "engine/setup/engine_context.h"
#include "engine/setup/free_format.h"
#include "engine/setup/keyword_line.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

// Ties a keyword to a pointer to the member it sets, so that applyFrom can serve each settings
// struct with one loop. Area is the struct and Field the type of the member.
template <typename Area, typename Field>
struct Keyword {
  std::string_view name;  // with the blank that makes it a whole word
  Field Area::*field;
};

using TermSwitch = Keyword<PotentialSwitches, int>;
using TermNumber = Keyword<TermSettings, double>;
using VdwNumber = Keyword<VdwSettings, double>;
using TermPairUse = Keyword<TermSettings, int>;
using VdwPairUse = Keyword<VdwSettings, int>;

// clear_potential_terms walks this same table, so a switch left out of it could be neither set by
// a line nor cleared by ONLY.
constexpr auto kTermSwitches = std::to_array<TermSwitch>({
    {"BONDTERM ", &PotentialSwitches::bond},
    {"ANGLETERM ", &PotentialSwitches::angle},
    {"STRBNDTERM ", &PotentialSwitches::stretch_bend},
    {"UREYTERM ", &PotentialSwitches::urey},
    {"ANGANGTERM ", &PotentialSwitches::angle_angle},
    {"OPBENDTERM ", &PotentialSwitches::opbend},
    {"OPDISTTERM ", &PotentialSwitches::opdist},
    {"IMPROPTERM ", &PotentialSwitches::improper},
    {"IMPTORSTERM ", &PotentialSwitches::imptors},
    {"TORSIONTERM ", &PotentialSwitches::torsion},
    {"STRTORTERM ", &PotentialSwitches::stretch_torsion},
    {"TORTORTERM ", &PotentialSwitches::torsion_torsion},
    {"VDWTERM ", &PotentialSwitches::vdw},
    {"CHARGETERM ", &PotentialSwitches::charge},
    {"CHGDPLTERM ", &PotentialSwitches::charge_dipole},
    {"DIPOLETERM ", &PotentialSwitches::dipole},
    {"MPOLETERM ", &PotentialSwitches::multipole},
    {"POLARIZETERM ", &PotentialSwitches::polarization},
    {"RXNFIELDTERM ", &PotentialSwitches::reaction_field},
    {"SOLVATETERM ", &PotentialSwitches::solvation},
    {"METALTERM ", &PotentialSwitches::metal},
    {"RESTRAINTERM ", &PotentialSwitches::restraint},
    {"EXTRATERM ", &PotentialSwitches::extra},
});

// The number read replaces the field as it stands: a unit given here takes the place of the
// default factor and is not multiplied by it.
constexpr auto kTermNumbers = std::to_array<TermNumber>({
    {"BONDUNIT ", &TermSettings::bond_unit},
    {"BOND-CUBIC ", &TermSettings::bond_cubic},
    {"BOND-QUARTIC ", &TermSettings::bond_quartic},
    {"ANGLEUNIT ", &TermSettings::angle_unit},
    {"ANGLE-CUBIC ", &TermSettings::angle_cubic},
    {"ANGLE-QUARTIC ", &TermSettings::angle_quartic},
    {"ANGLE-PENTIC ", &TermSettings::angle_pentic},
    {"ANGLE-SEXTIC ", &TermSettings::angle_sextic},
    {"STRBNDUNIT ", &TermSettings::stretch_bend_unit},
    {"UREYUNIT ", &TermSettings::urey_unit},
    {"UREY-CUBIC ", &TermSettings::urey_cubic},
    {"UREY-QUARTIC ", &TermSettings::urey_quartic},
    {"ANGANGUNIT ", &TermSettings::angle_angle_unit},
    {"OPBENDUNIT ", &TermSettings::opbend_unit},
    {"OPDISTUNIT ", &TermSettings::opdist_unit},
    {"IMPROPUNIT ", &TermSettings::improper_unit},
    {"IMPTORUNIT ", &TermSettings::imptors_unit},
    {"TORSIONUNIT ", &TermSettings::torsion_unit},
    {"STRTORUNIT ", &TermSettings::stretch_torsion_unit},
    {"DIELECTRIC ", &TermSettings::dielectric},
    {"CHG-SCALE ", &TermSettings::charge_scale},
});

constexpr auto kVdwNumbers = std::to_array<VdwNumber>({
    {"A-EXPTERM ", &VdwSettings::exp_a},
    {"B-EXPTERM ", &VdwSettings::exp_b},
    {"C-EXPTERM ", &VdwSettings::exp_c},
    {"GAMMA-HALGREN ", &VdwSettings::gamma_halgren},
    {"DELTA-HALGREN ", &VdwSettings::delta_halgren},
    {"VDW-SCALE ", &VdwSettings::vdw_scale},
});

// These fields take 1 or -1 from a word, not a number from the line; applyPairUse makes the
// choice.
constexpr auto kChargePairUse = std::to_array<TermPairUse>({
    {"CHG-12-USE ", &TermSettings::charge_use12},
    {"CHG-13-USE ", &TermSettings::charge_use13},
    {"CHG-14-USE ", &TermSettings::charge_use14},
});

constexpr auto kVdwPairUse = std::to_array<VdwPairUse>({
    {"VDW-12-USE ", &VdwSettings::vdw_use12},
    {"VDW-13-USE ", &VdwSettings::vdw_use13},
    {"VDW-14-USE ", &VdwSettings::vdw_use14},
});

template <std::size_t N>
FixedText<N> nextWord(const KeywordLine& keyword, std::string_view line) {
  // The position is copied because getword takes it as a variable, while the keyword is const and
  // must still point at the same place for another reader.
  FixedText<N> word;
  int next = keyword.next;
  getword(line, word.chars, next);
  return word;
}

// The word after the keyword, cut to the field; no word leaves the field.
template <std::size_t N>
void setWord(const KeywordLine& keyword, std::string_view line, FixedText<N>& field) {
  // A word that still equals a freshly made FixedText counts as missing, which keeps the default
  // or the earlier choice in place.
  const FixedText<N> word = nextWord<N>(keyword, line);
  if (word != FixedText<N>{}) field = word;
}

// A missing, null or unreadable number leaves the field as it was.
void setNumber(const KeywordLine& keyword, double& field) {
  // Starting from the current value matters: read also returns true for a missing or null number
  // and then leaves value alone, so the assignment below writes back what was there.
  double value = field;
  if (FreeFormat(keyword.rest).read(value)) field = value;
}

// Searches the table in order and hands the matching member of area to apply. True means that the
// keyword was recognised, even if apply changed nothing, so the caller stops looking in other
// groups.
template <typename Table, typename Area>
bool applyFrom(const Table& table, const KeywordLine& keyword, Area& area, auto apply) {
  for (const auto& entry : table) {
    if (!keyword.is(entry.name)) continue;
    apply(area.*entry.field);
    return true;
  }
  return false;
}

// NONE turns the term off; another word, or no word at all, turns it on. After TORSIONTERM ONLY
// just the torsion switch of the table is 1; a following VDWTERM ONLY clears that too and leaves
// just the van der Waals switch.
bool applyTermSwitch(Engine& e, const KeywordLine& keyword, std::string_view line) {
  return applyFrom(kTermSwitches, keyword, e.potential_switches, [&](int& flag) {
    const FixedText<4> word = nextWord<4>(keyword, line);
    if (word == FixedText<4>("NONE")) {
      flag = 0;
      return;
    }
    // The clearing has to come before the flag is set, because the flag is itself one of the
    // switches cleared.
    if (word == FixedText<4>("ONLY")) clear_potential_terms(e);
    flag = 1;
  });
}

// One setter serves both tables, and the second table is searched only if the first does not know
// the keyword.
bool applyNumber(Engine& e, const KeywordLine& keyword) {
  const auto set = [&](double& field) { setNumber(keyword, field); };
  return applyFrom(kTermNumbers, keyword, e.term_settings, set) ||
         applyFrom(kVdwNumbers, keyword, e.vdw_settings, set);
}

bool applyPairUse(Engine& e, const KeywordLine& keyword, std::string_view line) {
  const auto set = [&](int& use) {
    FixedText<kKeywordLength> word;
    int next = keyword.next;
    getword(line, word.chars, next);
    // The word NONE stores 1, and anything else, a missing word included, stores -1. CHG-14-USE
    // NONE thus gives the 1-4 field the value that the 1-2 and 1-3 fields have by default.
    use = word == FixedText<kKeywordLength>("NONE") ? 1 : -1;
  };
  return applyFrom(kChargePairUse, keyword, e.term_settings, set) ||
         applyFrom(kVdwPairUse, keyword, e.vdw_settings, set);
}

// The names are stored in upper case, since prmkey has converted the line, and are not compared
// with a list of known forms here.
bool applyWord(Engine& e, const KeywordLine& keyword, std::string_view line) {
  VdwSettings& vdw = e.vdw_settings;
  if (keyword.is("FORCEFIELD ")) {
    setWord(keyword, line, e.forcefield_tables.forcefield);
  } else if (keyword.is("BONDTYPE ")) {
    setWord(keyword, line, e.term_settings.bond_type);
  } else if (keyword.is("VDWTYPE ")) {
    setWord(keyword, line, vdw.vdw_type);
  } else if (keyword.is("RADIUSTYPE ")) {
    setWord(keyword, line, vdw.radius_type);
  } else if (keyword.is("RADIUSSIZE ")) {
    setWord(keyword, line, vdw.radius_size);
  } else if (keyword.is("RADIUSRULE ")) {
    setWord(keyword, line, vdw.radius_rule);
  } else if (keyword.is("EPSILONRULE ")) {
    setWord(keyword, line, vdw.epsilon_rule);
  } else if (keyword.is("GAUSSTYPE ")) {
    setWord(keyword, line, vdw.gauss_type);
  } else {
    return false;
  }
  return true;
}

// The keyword alone sets the flag; the rest of the line is not looked at, and no keyword here sets
// a flag back to 0.
bool applyFlag(Engine& e, const KeywordLine& keyword) {
  TermSettings& s = e.term_settings;
  if (keyword.is("MM2-STRBND ")) {
    s.mm2_stretch_bend = 1;
  } else if (keyword.is("NEUTRAL-GROUPS ")) {
    s.neutral_groups = 1;
  } else if (keyword.is("NEIGHBOR-GROUPS ")) {
    s.neighbor_groups = 1;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void prmkey(Engine& e, std::string_view line) {
  // The caller's line stays untouched. The view below refers to this copy, so the copy must
  // neither change nor go away before the last group has been tried.
  std::string upper(line);
  upcase(upper);
  const std::string_view text = upper;
  const KeywordLine keyword(text);
  if (applyTermSwitch(e, keyword, text)) return;
  if (applyNumber(e, keyword)) return;
  if (applyPairUse(e, keyword, text)) return;
  if (applyWord(e, keyword, text)) return;
  // The result is dropped on purpose of the rule that an unknown keyword is ignored.
  applyFlag(e, keyword);
}

// Goes by the keyword table and not by the struct, so a flag without a keyword there keeps its
// value.
void clear_potential_terms(Engine& e) {
  for (const TermSwitch& term : kTermSwitches) e.potential_switches.*term.field = 0;
}

}  // namespace vlt::engine
