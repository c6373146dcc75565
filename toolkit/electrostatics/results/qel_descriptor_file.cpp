/*
 * Builds the text of a descriptor file: a label of fixed width for a molecule, a header block that
 * explains the columns, and the pieces of a data row. The header block ends with the column header
 * line, and the same settings switch the optional explanations and the optional columns. That line
 * and the short row form share one layout: the widths in the row formats match the widths of the
 * titles, so a change to one needs the same change to the other. Row pieces only append, so they
 * must be called in column order: start, area, equipartition values, fractions, patches, shape.
 */
#include "toolkit/electrostatics/results/qel_descriptor_file.h"

#include "toolkit/foundation/text/text_format.h"

namespace vlt::toolkit {

namespace {

// Equals 5 + 3 + 7, the pieces of the shortened label in descriptor_molecule_label, so both of its
// branches return the same length. Change the pieces and this width together.
constexpr std::size_t kLabelWidth = 15;

// The first three texts end their own line; parameter does not, because parameter_line still has
// to append the value. The last entry has a null between, as no threshold follows it, so a loop
// over between must stop one short of the last threshold in use.
struct threshold_texts {
  const char* name;       // the threshold's line of the column list
  const char* between;    // the share between this threshold and the next
  const char* greater;    // the share above this, the last, threshold
  const char* parameter;  // the name before "= " and the threshold's value
};

// The header's vocabulary as the files have always carried it, spelling included.
constexpr std::array<threshold_texts, kDescriptorMaxThresholds> kTexts = {{
    {"first equipartition threshold\n", "fraction between first and second thresholds\n",
     "fraction greater than first threshold\n", "first threshold"},
    {"second equipartition threshold\n", "fraction between second and third thresholds\n",
     "fraction greater than second threshold\n", "second threshold"},
    {"third  equipartition thresholdf\n", "fraction between third and fourth thresholds\n",
     "fraction greater than third threshold\n", "third  threshold"},
    {"fourth equipartition threshold\n", "fraction between fourth and fifth thresholds\n",
     "fraction greater than fourth threshold\n", "fourth threshold"},
    {"fifth equipartition threshold\n", "fraction between fifth  and sixth thresholds\n",
     "fraction greater than fifth threshold\n", "fifth threshold"},
    {"sixth equipartition threshold\n", "fraction between sixth and seventh thresholds\n",
     "fraction greater than sixth threshold\n", "sixth threshold"},
    {"seventh equipartition threshold\n", "fraction between seventh and eighth thresholds\n",
     "fraction greater than seventh threshold\n", "seventh threshold"},
    {"eighth equipartition threshold\n", "fraction between eighth and ninth thresholds\n",
     "fraction greater than eighth threshold\n", "eighth threshold"},
    {"ninth equipartition threshold\n", "fraction between ninth and tenth thresholds\n",
     "fraction greater than ninth threshold\n", "ninth threshold"},
    {"tenth equipartition threshold\n", "fraction between tenth and eleventh thresholds\n",
     "fraction greater than tenth threshold\n", "tenth threshold"},
    {"eleventh equipartition threshold\n", "fraction between eleventh  and twelfth thresholds\n",
     "fraction greater than eleventh threshold\n", "eleventh threshold"},
    {"twelfth equipartition threshold\n", "fraction between twelfth and thirteenth thresholds\n",
     "fraction greater than twelfth threshold\n", "twelfth threshold"},
    {"thirteenth equipartition threshold\n", "fraction between thirteenth  and fourteenth thresholds\n",
     "fraction greater than thirteenth threshold\n", "thirteenth threshold"},
    {"fourteenth equipartition threshold\n", "fraction between fourteenth and fifteenth thresholds\n",
     "fraction greater than fourteenth threshold\n", "fourteenth threshold"},
    {"fifthteenth equipartition threshold\n", nullptr, "fraction greater than fifthteenth threshold\n",
     "fifthteenth threshold"},
}};

// k counts from 1, as the thresholds do in the file, and must lie in 1 ..
// kDescriptorMaxThresholds; a 0 would turn into a huge index in the cast.
const threshold_texts& texts_of(int k) { return kTexts[static_cast<std::size_t>(k - 1)]; }

// The counts stay within the vocabulary: the settings refuse larger ones.
int vocabulary_count(const descriptor_settings& settings) {
  return settings.count < kDescriptorMaxThresholds ? settings.count : kDescriptorMaxThresholds;
}

// For k = 2 and a value of 0.5 this gives "second threshold= 0.500000" and a line end.
std::string parameter_line(int k, float value) {
  return texts_of(k).parameter + format_text("= %f\n", static_cast<double>(value));
}

}  // namespace

// Only the last extension is dropped, so "dir/1abc.min.pdb" becomes "1abc.min" and seven blanks. A
// stem of 16 characters is the first to be shortened: "longmoleculename.pdb" gives
// "longm...ulename".
std::string descriptor_molecule_label(std::string_view file_name) {
  const std::size_t slash = file_name.rfind('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const std::size_t dot = file_name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file_name : file_name.substr(0, dot);
  if (stem.size() <= kLabelWidth) {
    std::string label(stem);
    label.resize(kLabelWidth, ' ');
    return label;
  }
  // The stem has at least 16 characters here, so the first five and the last seven neither overlap
  // nor reach before its start.
  std::string label(stem.substr(0, 5));
  label += "...";
  label += stem.substr(stem.size() - 7);
  return label;
}

// For a count of 2 the surface columns are %r1, %r2 and %r3, one share more than there are
// thresholds, preceded by p1 and p2 when thresholds are printed. A row must supply the same number
// of equipartition and fraction pieces.
std::string descriptor_column_header(const descriptor_settings& settings) {
  std::string line = "MOLECULE NAME,  Solv. E., AsumQ,  sumQ, s. area,";
  if (settings.print_thresholds != 0) {
    // One blank fewer from the tenth column on makes up for the second digit, so each title stays
    // 8 characters wide, like the " %6.2f," of a row.
    for (int k = 1; k <= settings.count; ++k) line += format_text(k < 10 ? "     p%d," : "    p%d,", k);
  }
  // The doubled percent sign prints a single one. These titles are 6 characters wide, the width of
  // " %4.2f," in a row.
  for (int k = 1; k <= settings.count + 1; ++k) line += format_text(k < 10 ? "  %%r%d," : " %%r%d,", k);
  line += " #pch-, %#1-, #pch+, %#1+";
  if (settings.shape_kind != 0) line += ",0.01v,   q1,   q2,   q3,   o1,   o2,   o3";
  return line;
}

// The explanatory lines come in the order of the data columns, so a column that is added or moved
// needs its line moved here too. The parameters follow, then the column header.
std::string descriptor_header_block(const descriptor_settings& settings, float spacing) {
  const int c = vocabulary_count(settings);
  std::string block = "GLENTIS DESCRIPTOR FILE\n\nCOMMA SEPARATED FORMAT:\n";
  block += "filename\nsolvation energy\nsum of absolute value of charges\nsum of charges\nsurface area\n";
  if (settings.print_thresholds != 0) {
    for (int k = 1; k <= c; ++k) block += texts_of(k).name;
  }
  if (c >= 1) {
    block += "fraction less than first threshold\n";
    // With c = 3 the shares read: below the first, first to second, second to third, above the
    // third. The loop stops before c because the last threshold has only a share above it.
    for (int k = 1; k < c; ++k) block += texts_of(k).between;
    block += texts_of(c).greater;
  }
  block += "number of negative patches\nfractional area of largest negative patch\n";
  block += "number of postive patches\nfractional area of largest postive patch\n";
  if (settings.shape_kind != 0) block += "Seven shape moments (volume, quadrapole(3), octapole(3)\n";
  block += "\nPARAMETERS:\n";
  if (settings.surface_type == kSurfaceMolecular) block += "Type of surface = Molecular\n";
  if (settings.surface_type == kSurfaceAccessible) block += "Type of surface = Accessible\n";
  // The comparisons are exact, which works for 1.0 and 0.5 because a float holds both without
  // rounding. A grid of another spacing gets no resolution line.
  if (spacing == 1.0F) block += "Surface resolution=coarse\n";
  if (spacing == 0.5F) block += "Surface resolution=fine\n";
  for (int k = 1; k <= c; ++k) block += parameter_line(k, settings.thresholds[static_cast<std::size_t>(k - 1)]);
  // The patch thresholds follow directly on the surface thresholds in the shared store: with a
  // count of 3 they are elements 3 (negative) and 4 (positive).
  const auto c_index = static_cast<std::size_t>(settings.count);
  block += format_text("negative patch threshold= %f\n", static_cast<double>(settings.thresholds[c_index]));
  block += format_text("positive patch threshold= %f\n", static_cast<double>(settings.thresholds[c_index + 1]));
  if (settings.default_flag != 0) block += "Surface thresholds set to defaults for charge state of each molecule\n";
  if (settings.patch_flag == 0) block += "Patch thresholds set to upper and lower surface thresholds\n";
  block += "\nDESCRIPTORS:\n";
  block += descriptor_column_header(settings);
  block += "\n";
  return block;
}

// Appends like the other pieces and clears nothing, so each data row needs a fresh descriptor_row.
void descriptor_row::start(std::string_view label, float kcal_energy, float absolute_charge, float total_charge) {
  // The copy supplies the terminating null that %s needs and a string_view does not promise.
  const std::string text(label);
  const auto e = static_cast<double>(kcal_energy);
  const auto a = static_cast<double>(absolute_charge);
  const auto q = static_cast<double>(total_charge);
  // The widths are minimums: a larger number pushes the later columns to the right but loses no
  // digits, and the commas still separate the values.
  short_ += format_text("%s,  %6.2f, %5.2f, %5.2f,", text.c_str(), e, a, q);
  full_ += format_text("%s,  %f, %f, %f,", text.c_str(), e, a, q);
}

void descriptor_row::area(float value) {
  short_ += format_text(" %7.2f,", static_cast<double>(value));
  full_ += format_text(" %f,", static_cast<double>(value));
}

void descriptor_row::equipartition(float value) {
  short_ += format_text(" %6.2f,", static_cast<double>(value));
  full_ += format_text(" %f,", static_cast<double>(value));
}

void descriptor_row::fraction(float value) {
  short_ += format_text(" %4.2f,", static_cast<double>(value));
  full_ += format_text(" %f,", static_cast<double>(value));
}

// Called for the negative patches first and then the positive ones, to match the titles. The comma
// is optional because each shape value brings its own leading comma.
void descriptor_row::patches(int count, float largest_fraction, bool with_comma) {
  const auto f = static_cast<double>(largest_fraction);
  short_ += format_text("  %4d, %4.2f", count, f);
  full_ += format_text("  %d, %f", count, f);
  if (with_comma) {
    short_ += ",";
    full_ += ",";
  }
}

// The comma leads here, so the piece before must end without one. The values follow the titles:
// the volume, then q1 to q3 and o1 to o3.
void descriptor_row::shape(const float* values) {
  for (int k = 0; k < 7; ++k) {
    short_ += format_text(", %4.2f", static_cast<double>(values[k]));
    full_ += format_text(", %f", static_cast<double>(values[k]));
  }
}

}  // namespace vlt::toolkit
