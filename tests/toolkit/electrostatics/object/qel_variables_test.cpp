/*
 * Checks the accessor functions of the QEL object by calling them on live handles and comparing
 * return codes, outputs, printed text and queued warnings. The fixture gives each test a fresh
 * object between two resets of the shared toolkit state. One test drives a table of set/has/get
 * closures, largely generated from the key-list macros, to show that keys do not disturb each
 * other. The others pin what that table cannot: text cutting, character and element bounds, empty
 * or zero input, the help text, and refusal of a foreign handle. Throughout, 1 means done or set,
 * 0 means refused or unset, and -1 means a handle of the wrong type.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/grids/object/grid_object.h"

namespace {

namespace tk = vlt::toolkit;

// The reset on both sides of a test keeps handles and flags from leaking between tests, whichever
// order they run in.
class QelVariablesTest : public ::testing::Test {
 protected:
  // The handle check is fatal, so a failed creation stops the test body from running on a useless
  // handle.
  void SetUp() override {
    tk::reset_electrostatics_state();
    printer_force_standard();
    qel = vq_make_qel();
    ASSERT_GT(qel, 0);
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
  int qel = 0;
};

// Erases the value type of a key, so that floats, ints, triples, texts and the threshold list can
// sit in one vector and be driven by the same loop.
struct ValueKey {
  const char* name;
  std::function<int(int)> set;  // sets a value of its own
  std::function<int(int)> has;
  // True only if the getter returns 1 and the output equals what set stores, so it is false for an
  // unset key as well as for a wrong value.
  std::function<bool(int)> get_matches;
};

// The closures outlive this call, so they capture the function pointers and the value by copy.
// Setter and getter must agree on T, which ties both to the type in the key list. The exact
// comparison suits floats here because the value is stored and read back without arithmetic.
template <class T>
ValueKey value_key(const char* name, int (*set)(T, int), int (*has)(int), int (*get)(T*, int), T value) {
  return {name, [=](int h) { return set(value, h); }, has, [=](int h) {
            T out{};
            return get(&out, h) == 1 && out == value;
          }};
}

// The three elements differ (first, first + 1, first + 2), so a swapped or repeated component
// fails the match. With first = 20 the getter must give 20, 21, 22 in that order.
template <class T>
ValueKey triple_key(const char* name, int (*set)(const T*, int), int (*has)(int), int (*get)(T*, int), T first) {
  return {name, [=](int h) {
            const T values[3] = {first, static_cast<T>(first + 1), static_cast<T>(first + 2)};
            return set(values, h);
          },
          has, [=](int h) {
            T out[3] = {};
            return get(out, h) == 1 && out[0] == first && out[1] == first + 1 && out[2] == first + 2;
          }};
}

// The key's own name serves as its text, which makes the texts distinct without a separate list.
// The closures keep only the pointer, so name must outlive them; the callers pass string literals.
ValueKey text_key(const char* name, int (*set)(const char*, int), int (*has)(int), int (*get)(char*, int)) {
  return {name, [=](int h) { return set(name, h); }, has, [=](int h) {
            // Sized for the wide row so that one helper serves the shorter texts too. The zero
            // fill supplies the terminator, since a text getter need not write one when the text
            // fills its field.
            char out[tk::kQelWideRowSize] = {};
            return get(out, h) == 1 && std::string(out) == name;
          }};
}

// Every key with a value of its own (hand-picked, distinct across keys, so
// a setter or getter wired to the wrong field shows).
std::vector<ValueKey> all_keys() {
  std::vector<ValueKey> keys;
  // The two counters advance once per generated key. Float scalars run 1.25, 2.25 and so on, while
  // the others run 14, 17 and so on, so a float scalar never equals an int one.
  float f = 0.25F;
  int i = 11;
// Only the chosen branch of the conditional runs, so a key advances one counter and leaves the
// other alone. The triples below continue from i in steps of 5, wider than the three consecutive
// values each uses, so neighbouring triples do not overlap.
#define VLT_TEST_VALUE(key, type, behaviour)                                                             \
  keys.push_back(value_key<type>(#key, vq_set_qel_##key, vq_has_qel_##key, vq_get_qel_##key,             \
                                 std::is_same_v<type, float> ? static_cast<type>(f += 1.0F) : static_cast<type>(i += 3)));
  VLT_QEL_VALUE_KEYS(VLT_TEST_VALUE)
#undef VLT_TEST_VALUE
#define VLT_TEST_TRIPLE(key, type) \
  keys.push_back(triple_key<type>(#key, vq_set_qel_##key, vq_has_qel_##key, vq_get_qel_##key, static_cast<type>(i += 5)));
  VLT_QEL_TRIPLE_KEYS(VLT_TEST_TRIPLE)
#undef VLT_TEST_TRIPLE
#define VLT_TEST_TEXT(key, kind) keys.push_back(text_key(#key, vq_set_qel_##key, vq_has_qel_##key, vq_get_qel_##key));
  VLT_QEL_TEXT_KEYS(VLT_TEST_TEXT)
  VLT_QEL_BASIC_TEXT_KEYS(VLT_TEST_TEXT)
#undef VLT_TEST_TEXT
#define VLT_TEST_ROW(key) keys.push_back(text_key(#key, vq_set_qel_##key, vq_has_qel_##key, vq_get_qel_##key));
  VLT_QEL_ROW_KEYS(VLT_TEST_ROW)
#undef VLT_TEST_ROW
  keys.push_back({"descriptor_thresholds",
                  [](int h) {
                    // This key is added by hand because its setter also takes a count, which the
                    // helpers above do not handle.
                    const float values[2] = {0.5F, 1.5F};
                    return vq_set_qel_descriptor_thresholds(values, 2, h);
                  },
                  vq_has_qel_descriptor_thresholds, [](int h) {
                    float out[tk::kQelThresholdCapacity] = {};
                    return vq_get_qel_descriptor_thresholds(out, h) == 1 && out[0] == 0.5F && out[1] == 1.5F;
                  }});
  return keys;
}

// Setting one key sets that key alone (the grid energy convergence also
// sets the convergence criterion), and the getter then gives its value.
TEST_F(QelVariablesTest, EachKeyStoresItsOwnValueAndFlag) {
  const std::vector<ValueKey> keys = all_keys();
  // Guards the table itself: a key added to or dropped from the macro lists changes the size and
  // stops the test here until the number is reconsidered.
  ASSERT_EQ(keys.size(), 48U);  // every field but the six result arrays and the grid list
  for (const ValueKey& key : keys) {
    EXPECT_EQ(key.has(qel), 0) << key.name;
    EXPECT_FALSE(key.get_matches(qel)) << key.name;
  }
  for (const ValueKey& key : keys) {
    // A new object per key, so that flags set by earlier keys cannot hide or fake a side effect of
    // this one.
    const int object = vq_make_qel();
    ASSERT_EQ(key.set(object), 1) << key.name;
    EXPECT_TRUE(key.get_matches(object)) << key.name;
    for (const ValueKey& other : keys) {
      // The exemption runs one way only: setting convergence_criteria must still leave
      // grid_energy_convergence unset.
      const bool linked = std::string(key.name) == "grid_energy_convergence" &&
                          std::string(other.name) == "convergence_criteria";
      // Comparing addresses is enough to skip the key itself, since both loops walk the same
      // vector by reference.
      if (&other != &key && !linked) {
        EXPECT_EQ(other.has(object), 0) << key.name << " set " << other.name;
      }
    }
    vq_delete_qel(object);
  }
}

TEST_F(QelVariablesTest, GettersOfUnsetKeysLeaveTheOutputAlone) {
  // The nines are sentinels: a getter that cleared or filled its output before checking the flag
  // would change them.
  float centre[3] = {9.0F, 9.0F, 9.0F};
  EXPECT_EQ(vq_get_qel_grid_center(centre, qel), 0);
  EXPECT_EQ(centre[2], 9.0F);
  char text[tk::kQelTextSize] = "untouched";
  EXPECT_EQ(vq_get_qel_jobfile(text, qel), 0);
  EXPECT_STREQ(text, "untouched");
  // One float can stand in for the array because the getter must write nothing while the key is
  // unset.
  float threshold = 9.0F;
  EXPECT_EQ(vq_get_qel_descriptor_thresholds(&threshold, qel), 0);
  EXPECT_EQ(threshold, 9.0F);
}

TEST_F(QelVariablesTest, ConvergenceAndSaltHaveTheirOwnRules) {
  ASSERT_EQ(vq_set_qel_grid_energy_convergence(0.05F, qel), 1);
  int criteria = 0;
  EXPECT_EQ(vq_has_qel_convergence_criteria(qel), 1);
  ASSERT_EQ(vq_get_qel_convergence_criteria(&criteria, qel), 1);
  // The criterion was never set directly; the 1 comes from setting the grid energy convergence
  // above.
  EXPECT_EQ(criteria, 1);

  float salt = -1.0F;
  ASSERT_EQ(vq_set_qel_salt_concentration(0.15F, qel), 1);
  EXPECT_EQ(vq_has_qel_salt_concentration(qel), 1);
  // Zero is accepted, hence the 1, but it clears the flag that 0.15 had set. The getter then
  // treats the key as unset and leaves the -1 in place.
  ASSERT_EQ(vq_set_qel_salt_concentration(0.0F, qel), 1);
  EXPECT_EQ(vq_has_qel_salt_concentration(qel), 0);
  EXPECT_EQ(vq_get_qel_salt_concentration(&salt, qel), 0);
  EXPECT_EQ(salt, -1.0F);
}

TEST_F(QelVariablesTest, TextKeysCutAt80AndHoldExactlyTheNewText) {
  ASSERT_EQ(vq_set_qel_boundary_conditions("full coulombic", qel), 1);
  // The second text is shorter on purpose, to show that nothing of the first remains behind it.
  ASSERT_EQ(vq_set_qel_boundary_conditions("dipolar", qel), 1);
  char text[tk::kQelTextSize + 1] = {};
  ASSERT_EQ(vq_get_qel_boundary_conditions(text, qel), 1);
  EXPECT_STREQ(text, "dipolar");
  char c = 'x';
  // "dipolar" takes indices 0 to 6 and its terminator 7. Index 8 held the 'l' of "coulombic", so a
  // plain string copy would leave that letter, and the '\0' shows that the tail was cleared.
  ASSERT_EQ(vq_get_qel_boundary_conditions_char(&c, 8, qel), 1);
  EXPECT_EQ(c, '\0');

  const std::string hundred(100, 'j');
  ASSERT_EQ(vq_set_qel_jobfile(hundred.c_str(), qel), 1);
  // Filling the buffer, including its one extra element, makes any write past index 79 visible, a
  // terminator included.
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(vq_get_qel_jobfile(text, qel), 1);
  // The length is given explicitly because a full text has no terminator within its 80 characters.
  EXPECT_EQ(std::string(text, 80), hundred.substr(0, 80));
  EXPECT_EQ(text[80], '#');  // a full text fills the caller's 80 and no more
  EXPECT_EQ(vq_get_qel_jobfile_size(qel), 80);
  EXPECT_EQ(vq_get_qel_jobfile_char(&c, 79, qel), 1);
  EXPECT_EQ(vq_get_qel_jobfile_char(&c, 80, qel), 0);
  EXPECT_EQ(vq_get_qel_jobfile_char(&c, -1, qel), 0);
  ASSERT_EQ(vq_set_qel_jobfile_char('K', 3, qel), 1);
  ASSERT_EQ(vq_get_qel_jobfile_char(&c, 3, qel), 1);
  EXPECT_EQ(c, 'K');
  // The character setter has the same bound as the getter: 79 is the last index, and 80 is refused
  // with 0, not -1, since the handle itself is good.
  EXPECT_EQ(vq_set_qel_jobfile_char('K', 80, qel), 0);
}

TEST_F(QelVariablesTest, EmptyTextsFollowTheKindOfKey) {
  struct Case {
    const char* key;
    int (*set)(const char*, int);
    int (*has)(int);
    // Serves as both the expected return of the setter and the expected flag afterwards, as an
    // accepted empty text counts as set and a refused one does not.
    int result;
  };
  const std::vector<Case> cases = {
      {"jobfile", vq_set_qel_jobfile, vq_has_qel_jobfile, 1},
      {"grid_interpolation", vq_set_qel_grid_interpolation, vq_has_qel_grid_interpolation, 1},
      {"boundary_conditions", vq_set_qel_boundary_conditions, vq_has_qel_boundary_conditions, 0},
      {"molecule_file", vq_set_qel_molecule_file, vq_has_qel_molecule_file, 0},
      {"molecule_list_file", vq_set_qel_molecule_list_file, vq_has_qel_molecule_list_file, 0},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(test.set("", qel), test.result) << test.key;
    EXPECT_EQ(test.has(qel), test.result) << test.key;
  }
  ASSERT_EQ(vq_set_qel_molecule_file("a.pdb", qel), 1);
  // A refused empty text must not erase what is there: the key stays set and still reads "a.pdb".
  EXPECT_EQ(vq_set_qel_molecule_file("", qel), 0);
  char text[tk::kQelTextSize] = {};
  ASSERT_EQ(vq_get_qel_molecule_file(text, qel), 1);
  EXPECT_STREQ(text, "a.pdb");
  char c = 'x';
  // A single character cannot bring an unset text into being; even index 0 is refused and the flag
  // stays down.
  EXPECT_EQ(vq_set_qel_macrotype_char('f', 0, qel), 0);
  EXPECT_EQ(vq_has_qel_macrotype(qel), 0);
  EXPECT_EQ(vq_get_qel_macrotype_char(&c, 0, qel), 0);
  EXPECT_EQ(vq_get_qel_macrotype_size(qel), 0);
}

TEST_F(QelVariablesTest, RowsAreCutOneShortOfTheirField) {
  // Longer than both row fields, so each setter has to cut it.
  const std::string long_row(700, 'r');
  ASSERT_EQ(vq_set_qel_descriptor_row(long_row.c_str(), qel), 1);
  ASSERT_EQ(vq_set_qel_descriptor_row_wide(long_row.c_str(), qel), 1);
  std::string out(800, '#');
  ASSERT_EQ(vq_get_qel_descriptor_row(out.data(), qel), 1);
  // The 320-character field keeps 319 characters and a terminator, unlike the 80-character texts,
  // which may fill their field completely. The wide row follows the same rule with 640 and 639.
  EXPECT_EQ(std::strlen(out.c_str()), 319U);
  EXPECT_EQ(out[320], '#');
  out.assign(800, '#');
  ASSERT_EQ(vq_get_qel_descriptor_row_wide(out.data(), qel), 1);
  EXPECT_EQ(std::strlen(out.c_str()), 639U);
}

TEST_F(QelVariablesTest, ThresholdsKeepTheirCount) {
  const float values[5] = {0.1F, 0.2F, 0.3F, 0.4F, 0.5F};
  ASSERT_EQ(vq_set_qel_descriptor_thresholds(values, 5, qel), 1);
  EXPECT_EQ(vq_get_qel_descriptor_thresholds_count(qel), 5);
  // Elements are bounded by the current count, not by the record's capacity: with five values
  // stored, index 4 works and index 5 is refused, and the refused write does not grow the list.
  EXPECT_EQ(vq_set_qel_descriptor_thresholds_element(9.0F, 5, qel), 0);
  EXPECT_EQ(vq_set_qel_descriptor_thresholds_element(9.0F, 4, qel), 1);
  float value = 0.0F;
  ASSERT_EQ(vq_get_qel_descriptor_thresholds_element(&value, 4, qel), 1);
  EXPECT_EQ(value, 9.0F);
  EXPECT_EQ(vq_get_qel_descriptor_thresholds_element(&value, 5, qel), 0);
  EXPECT_EQ(vq_get_qel_descriptor_thresholds_count(qel), 5);
  // Beyond the record's 20 values is refused rather than written past it.
  const std::vector<float> many(21, 1.0F);
  EXPECT_EQ(vq_set_qel_descriptor_thresholds(many.data(), 21, qel), 0);
  EXPECT_EQ(vq_set_qel_descriptor_thresholds(values, -1, qel), 0);
  // The refused calls, one too long and one with a negative count, leave the earlier list in place
  // rather than a shortened one.
  EXPECT_EQ(vq_get_qel_descriptor_thresholds_count(qel), 5);
  // A count of zero is a valid way to unset the key: the call returns 1 but the flag goes down.
  ASSERT_EQ(vq_set_qel_descriptor_thresholds(values, 0, qel), 1);
  EXPECT_EQ(vq_has_qel_descriptor_thresholds(qel), 0);
}

TEST_F(QelVariablesTest, HelpTextShowsTheStateOfEachKey) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(vq_print_qel_variables(qel), 1);
  std::string printed = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // also fixes the order of the first keys and the lack of a line break after the header.
  EXPECT_EQ(printed.rfind("ACCESSIBLE VARIABLES********************"
                          " \"jobfile\" is an array of 80 elements of type char that can set\n"
                          " \"inner_dielectric\" is a variable of type float that can set\n",
                          0),
            0U);
  // One search string spans the end of the settable list and the start of the visible one, so an
  // extra line between them fails the test.
  EXPECT_NE(printed.find(" \"descriptor_thresholds\" is an array of 6 elements of type float that can set\n"
                         "\nVISIBLE VARIABLES********************"
                         " \"solvation_energy\" is an automatically resizing array of type float that can be read "
                         "but has not been set\n"),
            std::string::npos);
  EXPECT_NE(printed.find(" \"forces\" is an automatically resizing array of type int that can be read but has not "
                         "been set\n"),
            std::string::npos);

  vq_set_qel_inner_dielectric(2.0F, qel);
  vq_set_qel_molecule(42, qel);
  vq_append_qel_solvation_energy(-3.0F, qel);
  // Each capture ends when its text is fetched, so the second print needs a capture of its own.
  testing::internal::CaptureStdout();
  vq_print_qel_variables(qel);
  printed = testing::internal::GetCapturedStdout();
  for (const char* line : {" \"inner_dielectric\" is a variable of type float that has been set to 2.000000\n",
                           " \"molecule\" is a variable of type int that has been set to 42\n",
                           " \"solvation_energy\" is an automatically resizing array with 1 elements of type float "
                           "that can be read and has been set\n"})
    EXPECT_NE(printed.find(line), std::string::npos) << line;
  // The key has a working setter but is left out of the help text, and this holds it to that.
  EXPECT_EQ(printed.find("grid_interpolation"), std::string::npos);
}

// A handle of another type is refused by every family, with both messages
// and nothing written.
TEST_F(QelVariablesTest, EveryFamilyRefusesAHandleOfAnotherType) {
  // A live object of another type, so the refusal has to come from the type check and not from the
  // handle being unknown.
  const int grid = vq_make_grid();
  float f[3] = {};
  int n[3] = {};
  char text[tk::kQelWideRowSize] = {};
  // One or more calls stand for each family of accessors. The arguments other than the handle are
  // ordinary ones, so the handle is the only reason to refuse.
  const std::vector<std::pair<const char*, std::function<int(int)>>> calls = {
      {"value set", [](int h) { return vq_set_qel_grid_spacing(1.0F, h); }},
      {"value has", [](int h) { return vq_has_qel_molecule(h); }},
      {"value get", [&](int h) { return vq_get_qel_lookup_forces(n, h); }},
      {"triple set", [&](int h) { return vq_set_qel_grid_dimensions(n, h); }},
      {"triple get", [&](int h) { return vq_get_qel_focus_center(f, h); }},
      {"text set", [](int h) { return vq_set_qel_jobfile("x", h); }},
      {"text get", [&](int h) { return vq_get_qel_molecule_file(text, h); }},
      {"text char", [](int h) { return vq_set_qel_macrotype_char('x', 0, h); }},
      {"text size", [](int h) { return vq_get_qel_dielectric_model_size(h); }},
      {"row", [](int h) { return vq_set_qel_descriptor_row("x", h); }},
      {"thresholds", [&](int h) { return vq_get_qel_descriptor_thresholds_element(f, 0, h); }},
      {"array append", [](int h) { return vq_append_qel_forces(1.0F, h); }},
      {"array count", [](int h) { return vq_get_qel_solvation_energy_count(h); }},
      {"array clear", [](int h) { return vq_clear_qel_atom_potential(h); }},
      {"list append", [](int h) { return vq_append_qel_potential_grid(1, h); }},
      {"list get", [&](int h) { return vq_get_qel_potential_grid(n, h); }},
      {"list clear", [](int h) { return vq_clear_qel_potential_grid(h); }},
      {"help", [](int h) { return vq_print_qel_variables(h); }},
  };
  const std::string number = std::to_string(grid);
  for (const auto& [family, call] : calls) {
    // Read anew for each call, so that the check below demands exactly one new warning from it.
    const int warnings = tk::message_queues().warnings.count;
    testing::internal::CaptureStdout();
    EXPECT_EQ(call(grid), -1) << family;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegitimate handle!: " + number + "\n") << family;
    const tk::MessageQueue& queue = tk::message_queues().warnings;
    // Fatal, because the next check reads the newest entry at queue.last and would otherwise
    // compare a message left by an earlier call.
    ASSERT_EQ(queue.count, warnings + 1) << family;
    EXPECT_EQ(std::string(queue.buffer.data() + queue.last), "illegitimate handle given to QEL!: " + number + "\n");
  }
  // The table includes clearing calls, so the grid must also come through the refusals alive.
  EXPECT_TRUE(vlt::toolkit::is_live_object(grid));
}

}  // namespace
