/*
 * Follows a qel object through creation, appending to its result lists, reading, copying, purging
 * and deletion. The tests call the public vq_ functions, then look behind them at the object's
 * record and the named-array tables, where storage sizes and leaks show. Result lists are named
 * arrays in the object's own table, while potential grids are separate objects held by handle.
 * Whether a grid goes with its list depends on whether its handle has been read out. Each test
 * runs between two resets of the shared electrostatics state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/electrostatics/state/electrostatics_state.h"
#include "toolkit/electrostatics/object/qel_object.h"
#include "toolkit/electrostatics/object/qel_variables.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/objects/printer.h"
#include "toolkit/foundation/object_system/object_system.h"
#include "toolkit/grids/object/grid_object.h"

namespace {

namespace tk = vlt::toolkit;

class QelObjectTest : public ::testing::Test {
 protected:
  // Messages of calls with no object print at standard output here.
  void SetUp() override {
    // Resetting here as well as in TearDown keeps a test from depending on what ran before it.
    tk::reset_electrostatics_state();
    printer_force_standard();
  }
  void TearDown() override { tk::reset_electrostatics_state(); }
};

// Every named array of every table, so that a leak anywhere shows.
int named_arrays_everywhere() {
  int total = 0;
  // A table slot can be null, so it is tested before its length is read.
  for (const auto& table : tk::foundation_state().memory_tables.tables)
    if (table) total += table->length();
  return total;
}

// Capacity of the forces list in floats, worked out from the byte size of its named array. This is
// the allocated room, not the number of values appended. The handle must name a live qel object,
// since its record is dereferenced unchecked.
int forces_storage(int qel) {
  return named_array_bytes(qel, tk::qel_record_of(qel)->forces) / static_cast<int>(sizeof(float));
}

// The newest warning, or an empty string when none is queued; the offset is used only after the
// count has been checked.
std::string last_warning() {
  const tk::MessageQueue& queue = tk::message_queues().warnings;
  if (queue.count == 0) return {};
  return std::string(queue.buffer.data() + queue.last);
}

TEST_F(QelObjectTest, NewObjectIsTypeSevenWithNothingSet) {
  const int qel = vq_make_qel();
  ASSERT_GT(qel, 0);
  EXPECT_EQ(object_type_tag(qel), tk::kQelTag);
  const tk::qel_record* record = tk::qel_record_of(qel);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->dielectric_probe_radius, 1.4F);
  float value = -3.0F;
  // The record already holds 1.4, yet the object reports the radius as not set, and the getter
  // refuses and leaves the caller's value at -3. A default in the record is thus kept apart from a
  // value someone has set.
  EXPECT_EQ(vq_has_qel_dielectric_probe_radius(qel), 0);
  EXPECT_EQ(vq_get_qel_dielectric_probe_radius(&value, qel), 0);
  EXPECT_EQ(value, -3.0F);
  EXPECT_EQ(vq_get_qel_forces_count(qel), 0);
  EXPECT_EQ(vq_get_qel_potential_grid_count(qel), 0);
  // A second object changes neither the first one's index nor its record.
  const int second = vq_make_qel();
  EXPECT_NE(second, qel);
  vq_set_qel_grid_spacing(0.5F, second);
  EXPECT_EQ(vq_has_qel_grid_spacing(qel), 0);
}

TEST_F(QelObjectTest, StorageGrowsTo32Then64Then128AndNeverShrinks) {
  const int qel = vq_make_qel();
  // Each pair is a running total of appended values and the capacity expected then. Growth comes
  // with the first value that does not fit: the 33rd takes 32 to 64 and the 65th takes 64 to 128.
  const std::vector<std::pair<int, int>> appended_and_storage = {{1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}};
  int appended = 0;
  for (const auto& [until, storage] : appended_and_storage) {
    while (appended < until) ASSERT_EQ(vq_append_qel_forces(static_cast<float>(appended++), qel), 1);
    EXPECT_EQ(forces_storage(qel), storage) << "after " << until << " values";
  }
  EXPECT_EQ(vq_get_qel_forces_count(qel), 65);
  float value = 0.0F;
  ASSERT_EQ(vq_get_qel_forces_element(&value, 64, qel), 1);
  EXPECT_EQ(value, 64.0F);

  ASSERT_EQ(vq_clear_qel_forces(qel), 1);
  EXPECT_EQ(vq_has_qel_forces(qel), 0);
  // Forty values would need room for only 64 in a new object, so finding 128 shows that clearing
  // resets the count and keeps the storage.
  for (int i = 0; i < 40; ++i) vq_append_qel_forces(-1.0F, qel);
  EXPECT_EQ(forces_storage(qel), 128);
  // Index 0 held 0.0 before the clear; reading -1 shows that appending began again at the front.
  ASSERT_EQ(vq_get_qel_forces_element(&value, 0, qel), 1);
  EXPECT_EQ(value, -1.0F);
  EXPECT_EQ(vq_get_qel_forces_count(qel), 40);
}

TEST_F(QelObjectTest, ReadsStopAtTheCount) {
  const int qel = vq_make_qel();
  // The sevens are markers: a slot that still holds 7 was not written.
  float out[4] = {7.0F, 7.0F, 7.0F, 7.0F};
  // Reading a whole empty list succeeds and writes nothing, whereas asking for element 0 of it
  // fails.
  EXPECT_EQ(vq_get_qel_forces(out, qel), 1);
  EXPECT_EQ(out[0], 7.0F);
  EXPECT_EQ(vq_get_qel_forces_element(out, 0, qel), 0);
  vq_append_qel_solvation_energy(-12.5F, qel);
  vq_append_qel_solvation_energy(-13.5F, qel);
  EXPECT_EQ(vq_get_qel_solvation_energy(out, qel), 1);
  EXPECT_EQ(out[0], -12.5F);
  EXPECT_EQ(out[1], -13.5F);
  EXPECT_EQ(out[2], 7.0F);
  // With two values stored, -1 and 2 are the nearest indices outside the range on either side.
  for (const int index : {-1, 2}) EXPECT_EQ(vq_get_qel_solvation_energy_element(&out[3], index, qel), 0);
  EXPECT_EQ(out[3], 7.0F);
}

// The end of a run purges every unprotected array; results must survive it.
TEST_F(QelObjectTest, ResultsSurviveThePurgeAtTheEndOfARun) {
  const int qel = vq_make_qel();
  vq_append_qel_atom_potential(2.5F, qel);
  vq_append_qel_potential_grid(vq_make_grid(), qel);
  purge_memory_table(qel);
  float value = 0.0F;
  ASSERT_EQ(vq_get_qel_atom_potential_element(&value, 0, qel), 1);
  EXPECT_EQ(value, 2.5F);
  // The grid list keeps a second named array beside its handles, and that one has to survive the
  // purge as well.
  EXPECT_NE(get_named_array(tk::kQelPotentialGridAccessedTag, qel), nullptr);
}

TEST_F(QelObjectTest, CopyIsIndependentOfItsSource) {
  const int source = vq_make_qel();
  vq_set_qel_jobfile("job.qel", source);
  for (int i = 0; i < 3; ++i) vq_append_qel_forces(static_cast<float>(i), source);
  // Appending and then clearing leaves a list with a count of 0 whose storage still holds 9. If
  // the copy took over that pointer, its first append would write 5 over the 9, which the check of
  // cleared_storage would catch.
  vq_append_qel_desolvation_penalty(9.0F, source);
  vq_clear_qel_desolvation_penalty(source);
  const float* cleared_storage = tk::qel_record_of(source)->desolvation_penalty;

  const int copy = vq_copy_qel(source);
  ASSERT_GT(copy, 0);
  ASSERT_NE(copy, source);
  char name[tk::kQelTextSize] = {};
  ASSERT_EQ(vq_get_qel_jobfile(name, copy), 1);
  EXPECT_STREQ(name, "job.qel");
  EXPECT_EQ(vq_get_qel_forces_count(copy), 3);

  vq_append_qel_forces(100.0F, copy);
  vq_append_qel_desolvation_penalty(5.0F, copy);
  EXPECT_EQ(vq_get_qel_forces_count(source), 3);
  EXPECT_EQ(vq_get_qel_desolvation_penalty_count(source), 0);
  EXPECT_EQ(cleared_storage[0], 9.0F);
  EXPECT_NE(tk::qel_record_of(copy)->forces, tk::qel_record_of(source)->forces);

  // Both objects now write their own fourth value, 100 in the copy and -100 in the source. With
  // shared storage the later write would show up in both.
  vq_append_qel_forces(-100.0F, source);
  float value = 0.0F;
  ASSERT_EQ(vq_get_qel_forces_element(&value, 3, copy), 1);
  EXPECT_EQ(value, 100.0F);
  ASSERT_EQ(vq_get_qel_desolvation_penalty_element(&value, 0, copy), 1);
  EXPECT_EQ(value, 5.0F);
  ASSERT_EQ(vq_get_qel_forces_element(&value, 3, source), 1);
  EXPECT_EQ(value, -100.0F);

  // Deleting the source leaves the copy whole.
  EXPECT_EQ(vq_delete_qel(source), 1);
  ASSERT_EQ(vq_get_qel_forces_element(&value, 1, copy), 1);
  EXPECT_EQ(value, 1.0F);
}

TEST_F(QelObjectTest, DeleteFreesEveryNamedArray) {
  // The grid type's record array belongs to the object system; make it first.
  vq_delete_grid(vq_make_grid());
  const int qel = vq_make_qel();
  // The baseline is taken while the object exists but has no results, so the final count must
  // return to that of an empty object.
  const int empty = named_arrays_everywhere();
  // Forty values pass the first capacity of 32, so each of the six lists is reallocated once and a
  // block left behind by growth would be counted.
  for (int i = 0; i < 40; ++i) {
    vq_append_qel_solvation_energy(1.0F, qel);
    vq_append_qel_atom_potential(1.0F, qel);
    vq_append_qel_desolvation_penalty(1.0F, qel);
    vq_append_qel_coloumbic_interaction(1.0F, qel);
    vq_append_qel_gaussian_docking_function(1.0F, qel);
    vq_append_qel_forces(1.0F, qel);
  }
  const int grid = vq_make_grid();
  vq_append_qel_potential_grid(grid, qel);
  // Six lists of floats, plus two arrays for the potential grids.
  EXPECT_EQ(tk::table_of(qel)->length(), 8);
  EXPECT_EQ(vq_delete_qel(qel), 1);
  EXPECT_EQ(tk::qel_record_of(qel), nullptr);
  // The grid's handle was never read out of the list, so the grid is deleted with the object.
  EXPECT_FALSE(tk::is_live_object(grid));
  EXPECT_EQ(named_arrays_everywhere(), empty);
}

TEST_F(QelObjectTest, OnlyGridsNeverHandedOutGoWithTheList) {
  const int qel = vq_make_qel();
  const int kept = vq_make_grid();
  const int dropped = vq_make_grid();
  vq_append_qel_potential_grid(kept, qel);
  vq_append_qel_potential_grid(dropped, qel);
  int out = 0;
  EXPECT_EQ(vq_get_qel_potential_grid_element(&out, 2, qel), 0);
  // This successful read hands the first grid to the caller, so deleting the object must leave it
  // alive. The second was never read and goes with the list.
  ASSERT_EQ(vq_get_qel_potential_grid_element(&out, 0, qel), 1);
  EXPECT_EQ(out, kept);
  EXPECT_EQ(vq_delete_qel(qel), 1);
  EXPECT_TRUE(tk::is_live_object(kept));
  EXPECT_FALSE(tk::is_live_object(dropped));
}

// A copy shares the grids; once the source's deletion removed them, clearing
// the copy only reports each stale handle and goes on.
TEST_F(QelObjectTest, CopySharesGridsAndSurvivesTheirDeletion) {
  const int source = vq_make_qel();
  const int grid = vq_make_grid();
  vq_append_qel_potential_grid(grid, source);
  const int copy = vq_copy_qel(source);
  // The copy holds the same grid handle, not a grid of its own.
  EXPECT_EQ(vq_get_qel_potential_grid_count(copy), 1);
  vq_delete_qel(source);
  EXPECT_FALSE(tk::is_live_object(grid));
  testing::internal::CaptureStdout();
  EXPECT_EQ(vq_clear_qel_potential_grid(copy), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("illegitimate handle!: " + std::to_string(grid)), std::string::npos);
  EXPECT_EQ(vq_get_qel_potential_grid_count(copy), 0);
}

TEST_F(QelObjectTest, HandlesThatNameNoQelObjectAreRefused) {
  const int grid = vq_make_grid();
  const int none = 12345;
  // One handle names a live object of another type and the other names nothing; both must be
  // refused in the same way.
  for (const int handle : {grid, none}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_copy_qel(handle), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegitimate handle!: " + std::to_string(handle) + "\n");
    EXPECT_EQ(last_warning(), "illegitimate handle given to QEL!: " + std::to_string(handle) + "\n");
    EXPECT_EQ(rebind_qel_arrays(handle), -1);
    // Captured only to keep the message out of the test output; its text is not compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(vq_delete_qel(handle), 0);
    testing::internal::GetCapturedStdout();
  }
  // The loop ends with the handle that names nothing, so the last warning is the one from its
  // failed delete.
  EXPECT_EQ(last_warning(), "can not delete, no such handle as " + std::to_string(none) + "\n");
  // Refusing the delete must leave the other type's object untouched.
  EXPECT_TRUE(tk::is_live_object(grid));
}

// The refusal of a second registration is the object system's own; making
// objects afterwards asks no more and prints nothing.
TEST_F(QelObjectTest, RegisteringAgainIsRefusedOnceAndMakingGoesOn) {
  // This call may itself be a repeat, so its output is not checked; after it, the next one is
  // certain to be.
  vq_register_qel_type();
  testing::internal::CaptureStdout();
  vq_register_qel_type();
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  EXPECT_GT(vq_make_qel(), 0);
  EXPECT_GT(vq_make_qel(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
