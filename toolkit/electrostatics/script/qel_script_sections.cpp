/*
 * Reads the keywords, numbers and file names of one script line into the entry of its section,
 * with one read function per section. Base is the column of the section word, and a keyword
 * generally counts only when its position lies beyond it; a missing keyword has position 0 and
 * fails the same test. The tests run in a fixed order and later matches overwrite earlier ones, so
 * the order of statements and table rows decides which word stays. Defaults are therefore written
 * before the values that may replace them. Apart from the messages about missing file names, the
 * results go into the entry alone.
 */
#include "toolkit/electrostatics/script/qel_script_sections.h"

#include <array>
#include <cstdio>
#include <utility>

#include "toolkit/electrostatics/script/qel_script_text.h"
#include "toolkit/foundation/objects/printer.h"

namespace vlt::toolkit::script_sections {

namespace {

using namespace script_text;

// A keyword and the canonical word it stores.
using WordPair = std::pair<std::string_view, std::string_view>;

// Every matching keyword writes its word, so the last match in table order
// stays.
template <std::size_t N>
void match_words(std::string_view line, int base, const std::array<WordPair, N>& table, std::string& word) {
  // There is no early end to the loop: a keyword that contains a shorter one must stand behind it
  // in the table to win.
  for (const auto& [keyword, canonical] : table) {
    if (counts_after(line, keyword, base)) word = canonical;
  }
}

// The last of the candidates that the text begins with, empty when none.
template <std::size_t N>
std::string_view starting_word(std::string_view text, const std::array<WordPair, N>& table) {
  // Unlike match_words this looks only at the start of the text, but the row order matters in the
  // same way when one prefix begins another.
  std::string_view found;
  for (const auto& [prefix, canonical] : table) {
    if (text.starts_with(prefix)) found = canonical;
  }
  return found;
}

// A number that cannot be read leaves the field alone, so a default stored beforehand survives.
void read_float_after(std::string_view line, int keyword_pos, float& field) {
  if (const auto v = read_float(value_after(line, keyword_pos))) field = *v;
}

// Keeps the old field value on unreadable text, as read_float_after does.
void read_int_after(std::string_view line, int keyword_pos, std::int32_t& field) {
  if (const auto v = read_int(value_after(line, keyword_pos))) field = *v;
}

// After the line's first '=', else one separator after the word.
std::string_view triple_text(std::string_view line, int word_pos, std::string_view word) {
  // The search covers the line from column 1, so an '=' takes precedence wherever it stands
  // relative to the word.
  if (first_of(line, "=", 1) > 0) return after_first_equals(line);
  return one_separator_after(line, word_pos, word);
}

}  // namespace

// Goto and label carry an argument, the loop words do not. Label is tried after goto and the loop
// words last, so a later match replaces the stored word.
void read_flow(std::string_view line, int base, flow_command& entry) {
  for (const std::string_view keyword : {"goto", "label"}) {
    const int pos = position(line, keyword);
    if (pos <= base) continue;
    entry.word = keyword;
    // Position plus length is the column just behind the keyword: in "flow goto =x" goto starts at
    // 6, so the separator is looked for from column 10.
    entry.argument = after_first_of(line, " =:", pos + static_cast<int>(keyword.size()));
  }
  // Three spellings of each loop word are folded into one, so the entry holds either "dolist" or
  // "endlist".
  static constexpr std::array<WordPair, 6> kLoops{{{"dolist", "dolist"},
                                                   {"do_list", "dolist"},
                                                   {"do list", "dolist"},
                                                   {"endlist", "endlist"},
                                                   {"end_list", "endlist"},
                                                   {"end list", "endlist"}}};
  match_words(line, base, kLoops, entry.word);
}

// Fills the two entries made for one macro line. They get the same word and count; the duplex case
// is where their modes can be set apart.
void read_macro(std::string_view line, int base, macro_command& first, macro_command& second) {
  auto both_words = [&](std::string_view word) {
    first.word = word;
    second.word = word;
  };
  auto both_counts = [&](std::string_view text) {
    if (const auto n = read_int(text)) {
      first.count = *n;
      second.count = *n;
    }
  };
  const int equals = first_of(line, "=", 1);
  if (counts_after(line, "binding", base)) both_words("binding");
  if (counts_after(line, "focussing", base)) both_words("focussing");
  // The keyword stops at "rotat" so that "rotate" and "rotation" both match.
  if (counts_after(line, "random rotat", base)) {
    both_words("random");
    const int rotate = position(line, "rotate");
    // "rotation" does not contain "rotate", so position 0 is accepted here; a "rotate" that is
    // present must stand before the '='. In "macro random rotate =5" it is at 14 and the '=' at
    // 21, which gives count 5 and mode 0.
    if (equals > 0 && (rotate == 0 || rotate < equals)) {
      both_counts(after_first_equals(line));
      first.mode = 0;
      second.mode = 0;
    }
  }
  if (const int trans = position(line, "random trans"); trans > base) {
    both_words("random");
    // Mode 1 marks translations, mode 0 rotations. Without an '=' behind the keyword, count and
    // mode keep their earlier values.
    if (equals > trans) {
      both_counts(after_first_equals(line));
      first.mode = 1;
      second.mode = 1;
    }
  }
  // Tested after the plain random forms because "duplex random rotate" matches those too and has
  // to end as "duplex". The count is 1 unless a readable number follows the '='.
  if (const int duplex = position(line, "duplex random"); duplex > base) {
    both_words("duplex");
    first.count = 1;
    second.count = 1;
    second.mode = 0;
    if (equals > position(line, "random")) {
      both_counts(after_first_equals(line));
      // Only the second entry's mode carries the "fake" choice, and it is looked for only when the
      // line has its '='.
      if (position(line, "fake") > 0) second.mode = 1;
    }
  }
  if (counts_after(line, "test", base)) both_words("test");
}

namespace {

// For a solve command value holds the convergence, first_int the iterations and second_int is 1
// when solvation is asked for. Each option must stand behind the word "solve"; one left out stays
// 0.
void read_solve(std::string_view line, action_command& entry) {
  entry.value = 0.0F;
  entry.first_int = 0;
  entry.second_int = 0;
  const int solve = position(line, "solve");
  if (const int pos = position(line, "convergence"); pos > solve) read_float_after(line, pos, entry.value);
  if (counts_after(line, "solvation", solve)) entry.second_int = 1;
  if (const int pos = position(line, "iterations"); pos > solve) read_int_after(line, pos, entry.first_int);
}

void read_expand_map(std::string_view line, int keyword_pos, action_command& entry) {
  // Gives the column of "map": with "expand map" at 8 it is 15, so the search for a separator
  // starts at 18, just behind the word.
  const int map = keyword_pos + static_cast<int>(std::string_view("expand ").size());
  // Read into a local array first, so the entry changes only when read_ints reports success.
  std::int32_t v[3] = {0, 0, 0};
  if (read_ints(after_first_of(line, " =:", map + 3), v)) {
    entry.first_int = v[0];
    entry.second_int = v[1];
    entry.third_int = v[2];
  }
}

}  // namespace

// Returns true only for "exit", which the parser takes as the end of the script. Later tests
// replace the word of earlier ones, while numbers already stored in the entry remain.
bool read_action(std::string_view line, int base, action_command& entry) {
  // Negated forms stand behind the plain ones they contain: "no surface charge" first matches
  // "surface charge" and stores "scharge", then its own row stores "noscharge".
  static constexpr std::array<WordPair, 11> kPlain{{{"display memory", "memory"},
                                                    {"displaymemory", "memory"},
                                                    {"display_memory", "memory"},
                                                    {"memory", "memory"},
                                                    {"surface charge", "scharge"},
                                                    {"no surface charge", "noscharge"},
                                                    {"forces", "forces"},
                                                    {"noforces", "noforces"},
                                                    {"uniform lookup", "uniform"},
                                                    {"no uniform lookup", "nouniform"},
                                                    {"solve", "solve"}}};
  match_words(line, base, kPlain, entry.word);
  if (counts_after(line, "solve", base)) read_solve(line, entry);
  if (counts_after(line, "swap maps", base)) entry.word = "swap maps";
  if (counts_after(line, "subtract maps", base)) entry.word = "subtract maps";
  if (const int pos = position(line, "expand map"); pos > base) {
    entry.word = "expand map";
    read_expand_map(line, pos, entry);
  }
  if (const int pos = position(line, "rotate"); pos > base) {
    entry.word = "rotate";
    if (const auto n = read_int(one_separator_after(line, pos, "rotate"))) entry.first_int = *n;
  }
  // The axis stays in the stored word and the number goes to value. If the number cannot be read,
  // the word is still set and value keeps what it had.
  for (const std::string_view keyword : {"translate_x", "translate_y", "translate_z"}) {
    const int pos = position(line, keyword);
    if (pos <= base) continue;
    entry.word = keyword;
    if (const auto v = read_float(one_separator_after(line, pos, keyword))) entry.value = *v;
  }
  if (counts_after(line, "translate_0", base)) entry.word = "translate_0";
  // Tested last, so "exit" wins over another action word on the same line.
  if (counts_after(line, "exit", base)) {
    entry.word = "exit";
    return true;
  }
  return false;
}

void read_physics(std::string_view line, int base, physics_command& entry) {
  // Ties a keyword to its canonical word and, through a member pointer, to the field that takes
  // the number.
  struct Property {
    std::string_view keyword;
    std::string_view word;
    float physics_command::*field;
  };
  static constexpr std::array<Property, 4> kProperties{{{"interior dielectric", "epsin", &physics_command::interior},
                                                        {"exterior dielectric", "epsout", &physics_command::exterior},
                                                        {"salt concentration", "salt", &physics_command::salt},
                                                        {"temperature", "temp", &physics_command::temperature}}};
  // A line that names several properties fills the field of each, but word keeps only the last
  // match in table order.
  for (const auto& property : kProperties) {
    const int pos = position(line, property.keyword);
    if (pos <= base) continue;
    entry.word = property.word;
    read_float_after(line, pos, entry.*property.field);
  }
}

void read_boundary(std::string_view line, int base, boundary_command& entry) {
  // The stored word may differ from the keyword: "gridB" becomes "previous" and "coulombic"
  // becomes "full".
  static constexpr std::array<WordPair, 4> kKinds{
      {{"dipolar", "dipolar"}, {"zero", "zero"}, {"gridB", "previous"}, {"coulombic", "full"}}};
  match_words(line, base, kKinds, entry.kind);
  // Kept out of the table because it also brings a name; the other kinds leave fname without a
  // value. Coming last, it overrides them.
  if (const int pos = position(line, "file"); pos > base) {
    entry.kind = "file";
    entry.fname = file_name_after(line, pos);
  }
}

// Each property has its own field, so a line may fill several, but word ends as the last one
// matched in the order of these tests.
void read_grid(std::string_view line, int base, grid_command& entry) {
  // Both words are needed: "linear" or "quadratic" without "interpolation" changes nothing.
  if (counts_after(line, "interpolation", base)) {
    if (counts_after(line, "linear", base)) entry.word = "linear_interp";
    if (counts_after(line, "quadratic", base)) entry.word = "quadratic_interp";
  }
  if (const int pos = position(line, "spacing"); pos > base) {
    entry.word = "spacing";
    read_float_after(line, pos, entry.spacing);
  }
  if (const int pos = position(line, "offset"); pos > base) {
    // The shorter keyword also finds "fractional offset"; either way the longer word is stored.
    entry.word = "fractional offset";
    read_floats(triple_text(line, pos, "offset"), entry.offset);
  }
  if (const int pos = position(line, "dimensions"); pos > base) {
    entry.word = "dimensions";
    read_ints(triple_text(line, pos, "dimensions"), entry.dimensions);
  }
  if (const int pos = position(line, "extents"); pos > base) {
    entry.word = "extents";
    read_floats(triple_text(line, pos, "extents"), entry.extents);
  }
  if (const int pos = position(line, "buffer points"); pos > base) {
    entry.word = "buffer points";
    // The position passed on is that of "points", not of "buffer points", because the separator is
    // counted from the end of the word given with it.
    read_ints(triple_text(line, position(line, "points"), "points"), entry.buffer_points);
  }
  if (const int pos = position(line, "buffer distances"); pos > base) {
    entry.word = "buffer distances";
    // As with the points, position and word must both belong to "distances".
    read_floats(triple_text(line, position(line, "distances"), "distances"), entry.buffer_distances);
  }
}

namespace {

// A missing file name does not reject the command: the message is printed and the entry stays,
// with no name in it.
std::optional<std::string> command_file_name(int handle, std::string_view line, int base, const char* message) {
  if (const int pos = position(line, "file"); pos > base) return file_name_after(line, pos);
  vq_printf(handle, "%s", message);
  return std::nullopt;
}

// Qualifiers count only in front of "atoms", and "binary" only in front of "list". In "input
// binary list of atoms" the columns 7, 14 and 22 give "binary_list_of_pdb". The list test returns
// first, so it goes before "target".
std::string_view atoms_kind(std::string_view line, int atoms) {
  const int list = position(line, "list");
  if (list > 0 && list < atoms) {
    const int binary = position(line, "binary");
    return binary > 0 && binary < list ? "binary_list_of_pdb" : "list_of_pdb";
  }
  const int target = position(line, "target");
  if (target > 0 && target < atoms) return "target_atoms";
  return "atoms";
}

// Kind and default format change together, so a new kind does not inherit the default of an
// earlier match.
void set_kind(std::string& kind, std::string& format, std::string_view k, std::string_view f) {
  kind = k;
  format = f;
}

// The format word of a "format" keyword's value, when it names one.
template <std::size_t N>
void read_format(std::string_view line, int base, const std::array<WordPair, N>& table, std::string& format) {
  const int pos = position(line, "format");
  if (pos <= base) return;
  // A format word not in the table leaves the default that came with the kind.
  if (const auto word = starting_word(value_after(line, pos), table); !word.empty()) format = word;
}

}  // namespace

// The kind tests come first, as each also resets the format; the explicit format is read last so
// that it can replace that default.
void read_input(int handle, std::string_view line, int base, input_command& entry) {
  entry.fname = command_file_name(handle, line, base, "no file name found on input command! default may be assumed\n");
  if (const int atoms = position(line, "atoms"); atoms > base) {
    set_kind(entry.kind, entry.format, atoms_kind(line, atoms), "pdb");
  }
  static constexpr std::array<std::string_view, 4> kDelphiKinds{"charges", "gaussian widths", "gaussian prefactors",
                                                                "radii"};
  for (const auto kind : kDelphiKinds) {
    if (counts_after(line, kind, base)) set_kind(entry.kind, entry.format, kind, "delphi");
  }
  if (counts_after(line, "grid", base)) set_kind(entry.kind, entry.format, "grid", "default");
  static constexpr std::array<WordPair, 3> kFormats{
      {{"delphi", "delphi"}, {"pdb", "pdb"}, {"macromodel", "macromodel"}}};
  read_format(line, base, kFormats, entry.format);
}

// Works like read_input, with a type that refines "result" and an access word. An explicit format
// is read after the type and replaces it when both are recognised, since they share one field.
void read_output(int handle, std::string_view line, int base, output_command& entry) {
  entry.fname = command_file_name(handle, line, base, "no file name found on output command! default may be assumed\n");
  if (counts_after(line, "atoms", base)) set_kind(entry.kind, entry.format, "atoms", "pdb");
  if (counts_after(line, "result", base)) {
    set_kind(entry.kind, entry.format, "result", "default");
    static constexpr std::array<WordPair, 6> kTypes{{{"solvation", "solvation"},
                                                     {"grid energy", "grid_energy"},
                                                     {"totalcharge", "totalcharge"},
                                                     {"charge squared", "qq"},
                                                     {"force", "force"},
                                                     {"bind", "bind"}}};
    if (const int type = position(line, "type"); type > base) {
      if (const auto word = starting_word(value_after(line, type), kTypes); !word.empty()) entry.format = word;
    }
  }
  if (counts_after(line, "forces", base)) set_kind(entry.kind, entry.format, "forces", "graspvector");
  if (counts_after(line, "surface", base)) set_kind(entry.kind, entry.format, "surface", "default");
  if (counts_after(line, "boundary points", base)) set_kind(entry.kind, entry.format, "boundary points", "default");
  // Without the second test a result line with type "grid energy" would turn into a grid output
  // here.
  if (counts_after(line, "grid", base) && position(line, "grid energy") == 0) {
    set_kind(entry.kind, entry.format, "grid", "qel");
  }
  // "binarydelphi" begins with "binary" as well, so the longer rows stand behind it and
  // "delphi_binary" is what remains.
  static constexpr std::array<WordPair, 11> kFormats{{{"delphi", "delphi"},
                                                      {"potential energy", "potential energy"},
                                                      {"pdb", "pdb"},
                                                      {"macromodel", "macromodel"},
                                                      {"extendedpdb1", "charge and radii pdb"},
                                                      {"grasp", "grasp"},
                                                      {"ascii", "ascii"},
                                                      {"qel", "qel"},
                                                      {"binary", "binary"},
                                                      {"binarydelphi", "delphi_binary"},
                                                      {"binary_delphi", "delphi_binary"}}};
  read_format(line, base, kFormats, entry.format);
  if (const int pos = position(line, "access"); pos > base) {
    static constexpr std::array<WordPair, 3> kAccess{
        {{"append", "append"}, {"overwrite", "overwrite"}, {"serial", "serial"}}};
    if (const auto word = starting_word(value_after(line, pos), kAccess); !word.empty()) entry.access = word;
  }
}

namespace {

// After the line's first '=', else after its first ':', else one separator
// after the word.
std::string_view synch_text(std::string_view line, int word_pos, std::string_view word) {
  if (first_of(line, "=", 1) > 0) return after_first_equals(line);
  if (first_of(line, ":", 1) > 0) return after_first_of(line, ":", 1);
  return one_separator_after(line, word_pos, word);
}

// Starts from the general word and narrows it: values, then atom, then "nosync", each overriding
// the one before.
void read_synch(std::string_view line, int base, center_command& entry) {
  entry.word = "synch";
  if (const int pos = position(line, "synchvalues"); pos > base) {
    // Begins with the entry's own coordinates and is copied back only when the read succeeds.
    float xyz[3] = {entry.x, entry.y, entry.z};
    if (read_floats(synch_text(line, pos, "synchvalues"), xyz)) {
      entry.x = xyz[0];
      entry.y = xyz[1];
      entry.z = xyz[2];
    }
    entry.word = "synchvalues";
  }
  if (const int pos = position(line, "synchatom"); pos > base) {
    // Scripts number atoms from 1 and the entry from 0, so 12 is stored as 11.
    if (const auto n = read_int(synch_text(line, pos, "synchatom"))) entry.atom = *n - 1;
    entry.word = "synchatom";
  }
  // The keyword leaves off the final h, so "nosync" and "nosynch" both end as "nosynch".
  if (counts_after(line, "nosync", base)) entry.word = "nosynch";
}

void read_molecule_range(std::string_view line, int molecule, center_command& entry) {
  entry.word = "all of molecule";
  // The search starts at the word "molecule", so a colon further left does not make a range.
  const int colon = first_of(line, ":", molecule);
  if (colon == 0) return;
  entry.word = "fraction of molecule";
  // sscanf needs a terminated string, which a view does not promise.
  const std::string text(after_first_of(line, ":", colon));
  int a = 0;
  int b = 0;
  const int read = std::sscanf(text.c_str(), "%d-%d", &a, &b);
  // One number stands for a range of one atom: "5" gives 4 and 4, "5-9" gives 4 and 8, both
  // zero-based. If no number is read, the two indices keep their values under the word "fraction
  // of molecule".
  if (read >= 1) {
    entry.atom = a - 1;
    entry.last_atom = (read == 2 ? b : a) - 1;
  }
}

}  // namespace

// The forms are tried in order, synch, molecule, then plain coordinates, and the first that
// matches ends the reading. A line with neither keyword is therefore taken as "xyz", with the
// coordinates unchanged when they cannot be read.
void read_center(std::string_view line, int base, center_command& entry) {
  if (counts_after(line, "sync", base)) {
    read_synch(line, base, entry);
    return;
  }
  if (const int molecule = position(line, "molecule"); molecule > base) {
    read_molecule_range(line, molecule, entry);
    return;
  }
  entry.word = "xyz";
  float xyz[3] = {0.0F, 0.0F, 0.0F};
  if (read_floats(after_first_equals(line), xyz)) {
    entry.x = xyz[0];
    entry.y = xyz[1];
    entry.z = xyz[2];
  }
}

namespace {

// The keyword must stand behind the given position, and an unknown word keeps the smoothing set by
// the caller.
void read_smoothing(std::string_view line, int after, epsmodel_command& entry) {
  static constexpr std::array<WordPair, 3> kSmoothing{
      {{"discrete", "discrete"}, {"harmonic", "harmonic"}, {"arithmetic", "arithmetic"}}};
  const int pos = position(line, "smoothing");
  if (pos <= after) return;
  if (const auto word = starting_word(value_after(line, pos), kSmoothing); !word.empty()) entry.smoothing = word;
}

// Reads the float of keyword into field when it counts after position after.
void read_model_float(std::string_view line, int after, std::string_view keyword, float& field) {
  if (const int pos = position(line, keyword); pos > after) read_float_after(line, pos, field);
}

}  // namespace

// Settles the model first, because the model decides which options are read, what their defaults
// are and from which column they count.
void read_epsmodel(std::string_view line, int base, epsmodel_command& entry) {
  entry.model = "molecular";
  static constexpr std::array<WordPair, 5> kModels{{{"molecular", "molecular"},
                                                    {"accessible", "accessible"},
                                                    {"vanderwaals", "vanderwaals"},
                                                    {"gaussian_cut", "gaussian cutoff"},
                                                    {"gaussian_exp", "gaussian exponential"}}};
  match_words(line, base, kModels, entry.model);
  // Both long names contain "gaussian"; without this check "gaussian_cut" would be turned into the
  // exponential model. The bare word alone means exponential.
  const bool named_gaussian = position(line, "gaussian_cut") > 0 || position(line, "gaussian_exp") > 0;
  if (counts_after(line, "gaussian", base) && !named_gaussian) entry.model = "gaussian exponential";

  // Set for every model; the exponential one never reads a smoothing word and so keeps "discrete".
  entry.smoothing = "discrete";
  if (entry.model == "gaussian cutoff") {
    entry.cutoff = 0.5F;
    const int after = position(line, "gaussian_cut");
    read_model_float(line, after, "cutoff", entry.cutoff);
    read_smoothing(line, after, entry);
  } else if (entry.model == "gaussian exponential") {
    entry.exponential_factor = 0.0F;
    entry.probe_radius = 0.0F;
    entry.cutoff = 0.25F;
    // The bare word is searched because it also finds "gaussian_exp", so one position serves both
    // spellings.
    const int after = position(line, "gaussian");
    read_model_float(line, after, "exponential factor", entry.exponential_factor);
    // This model keeps its interpolation value in cutoff and its charge width in probe_radius,
    // fields the other models use for their own meaning.
    read_model_float(line, after, "interpolation_method", entry.cutoff);
    read_model_float(line, after, "charge_width", entry.probe_radius);
  } else {
    // The default depends on the model and gives way to a readable "probe" value behind it.
    entry.probe_radius = entry.model == "vanderwaals" ? 0.0F : 1.4F;
    // With no model keyword on the line the default counts from the section word.
    const int model_pos = position(line, entry.model);
    const int after = model_pos > base ? model_pos : base;
    read_model_float(line, after, "probe", entry.probe_radius);
    read_smoothing(line, after, entry);
  }
}

}  // namespace vlt::toolkit::script_sections
