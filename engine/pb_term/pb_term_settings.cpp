/*
 * Turns the run's key lines into the settings of the Poisson-Boltzmann and area term. Each line is
 * split into an upper-cased keyword and the rest, and the keyword picks the setting that the rest
 * is read into. Lines with other keywords pass without effect, and a number that is refused leaves
 * its setting alone and adds a warning for the caller to print. The two grid keys are held back
 * until all lines are read, because they set the same spacing and may come in either order.
 */
#include "engine/pb_term/pb_term_settings.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "engine/setup/fixed_text.h"
#include "engine/setup/free_format.h"
#include "engine/setup/text_scanners.h"

namespace vlt::engine {
namespace {

// The keywords run to 22 characters, longer than the engine's usual word.
constexpr std::size_t kQelWordLength = 25;

constexpr std::string_view kWarning = " QEL:WARNING:";
constexpr std::string_view kGridSpacing = "QEL_GRIDSPACING";
constexpr std::string_view kGridScale = "QEL_GRIDSCALE";

// The scan position counts from 1, so the rest starts at index next - 1. It keeps its case and is
// a view into the line, which must outlive this object.
struct QelLine {
  FixedText<kQelWordLength> word;
  std::string_view rest;

  explicit QelLine(std::string_view line) {
    int next = 1;
    gettext(line, word.chars, next);
    upcase(word.chars);
    rest = line.substr(static_cast<std::size_t>(next - 1));
  }
  // Compares only the keyword's length, so a longer word that begins with the keyword matches too.
  bool is(std::string_view keyword) const { return word.view().substr(0, keyword.size()) == keyword; }
};

// Missing is kept apart from unreadable because some keys accept a line without a value.
enum class Read { value, missing, unreadable };

template <typename T>
Read readValue(std::string_view rest, T& value) {
  FreeFormat in(rest);
  if (!in.present()) return Read::missing;
  return in.read(value) ? Read::value : Read::unreadable;
}

// The next run of letters after the keyword, as written (not upper-cased).
std::string_view lettersAfter(std::string_view rest) {
  // The cast is needed because isalpha is undefined for negative char values.
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::size_t first = 0;
  while (first < rest.size() && !letter(rest[first])) ++first;
  std::size_t last = first;
  while (last < rest.size() && letter(rest[last])) ++last;
  // From " = SILENT 2" this takes indices 3 to 8, "SILENT"; without letters it is empty and
  // matches no choice.
  return rest.substr(first, last - first);
}

class Reader {
 public:
  Reader(PbTermSettings& s, std::vector<std::string>& warnings) : s_(s), warnings_(warnings) {}

  void line(std::string_view text) {
    const QelLine q(text);
    if (q.is(kGridSpacing)) {
      positive(q, kGridSpacing, spacing_, has_spacing_);
    } else if (q.is(kGridScale)) {
      positive(q, kGridScale, scale_, has_scale_);
    } else if (q.is("QEL_INNERDIELECTRIC")) {
      keep(positive(q, "QEL_INNERDIELECTRIC"), s_.inner_dielectric);
    } else if (q.is("QEL_OUTERDIELECTRIC")) {
      keep(positive(q, "QEL_OUTERDIELECTRIC"), s_.outer_dielectric);
    } else if (q.is("QEL_PRINTSTATUS")) {
      const std::string_view word = lettersAfter(q.rest);
      // The match is exact and in capitals; another word changes nothing and gives no warning.
      if (word == "STANDARD") s_.standard_status = true;
      if (word == "SILENT") s_.standard_status = false;
    } else if (q.is("QEL_BOUNDARYCONDITIONS")) {
      const std::string_view word = lettersAfter(q.rest);
      if (word == "COULOMBIC") s_.boundary = "full coulombic";
      if (word == "DIPOLAR") s_.boundary = "dipolar";
    } else if (q.is("QEL_AREATERM")) {
      double tension = s_.area_tension;
      if (readable(q, "QEL_AREATERM", tension)) {
        // The sign is dropped: -0.005 is kept as 0.005.
        s_.area_tension = std::fabs(tension);
        s_.area_tension_given = true;
      }
    } else if (q.is("QEL_CONVERGENCE")) {
      readable(q, "QEL_CONVERGENCE", s_.convergence);
    } else if (q.is("QEL_AREASCHEME")) {
      // A level read from a key selects the triangle point sets, which the
      // area object takes as a negative level.
      int level = s_.tessellation;
      if (readable(q, "QEL_AREASCHEME", level)) s_.tessellation = -level;
    } else if (q.is("QEL_LOOKUP")) {
      readable(q, "QEL_LOOKUP", s_.lookup);
    }
  }

  // Must run once, after the last line. If both grid keys were accepted it warns, and the scale
  // wins whatever their order.
  void finish() {
    if (has_spacing_ && has_scale_) {
      warnings_.emplace_back(kWarning);
      warnings_.emplace_back(" Attempt to set grid space and grid scale");
    }
    if (has_scale_) {
      // The scale is the reciprocal of the spacing: 2 gives 0.5. It was accepted only above 0, so
      // the division is by a positive number.
      s_.grid_spacing = 1.0 / scale_;
      s_.grid_keyword = kGridScale;
      s_.grid_key_value = scale_;
    } else if (has_spacing_) {
      s_.grid_spacing = spacing_;
      s_.grid_keyword = kGridSpacing;
      s_.grid_key_value = spacing_;
    }
  }

 private:
  void warn(std::string_view keyword, std::string_view why) {
    warnings_.push_back(std::string(kWarning) + " " + std::string(keyword) + " " + std::string(why) + "; ignored");
  }

  // A missing value leaves the setting as it is.
  template <typename T>
  bool readable(const QelLine& q, std::string_view keyword, T& value) {
    // Reads into a copy, so that a failed read cannot disturb the setting.
    T read = value;
    const Read r = readValue(q.rest, read);
    if (r == Read::unreadable) {
      warn(keyword, "value cannot be read");
      return false;
    }
    value = read;
    return true;
  }

  // A grid or a dielectric must be above 0; a line without a value would
  // set 0 and is refused like one.
  // 0 when refused.
  double positive(const QelLine& q, std::string_view keyword) {
    double value = 0.0;
    const Read r = readValue(q.rest, value);
    if (r == Read::unreadable) {
      warn(keyword, "value cannot be read");
      return 0.0;
    }
    // Written as a negated comparison so that a NaN is refused too.
    if (r == Read::missing || !(value > 0.0)) {
      warn(keyword, "needs a value above 0");
      return 0.0;
    }
    return value;
  }
  // Among repeated lines the last accepted value stays; a refused one does not clear an earlier
  // value.
  void positive(const QelLine& q, std::string_view keyword, double& setting, bool& given) {
    if (const double value = positive(q, keyword); value > 0.0) {
      setting = value;
      given = true;
    }
  }
  static void keep(double value, std::optional<double>& setting) {
    if (value > 0.0) setting = value;
  }

  PbTermSettings& s_;
  std::vector<std::string>& warnings_;
  double spacing_ = 0.0;
  bool has_spacing_ = false;
  double scale_ = 0.0;
  bool has_scale_ = false;
};

}  // namespace

PbTermSettings readPbTermSettings(const KeyLines& keys, std::vector<std::string>& warnings) {
  PbTermSettings settings;
  Reader reader(settings, warnings);
  // Key lines count from 1.
  for (int i = 1; i <= keys.count; ++i) reader.line(keys.lines[static_cast<std::size_t>(i)].view());
  reader.finish();
  return settings;
}

}  // namespace vlt::engine
