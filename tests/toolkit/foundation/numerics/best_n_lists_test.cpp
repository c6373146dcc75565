/*
 * Checks lists that keep the n best floats of a stream together with the position of each offer. A
 * list is made with a size and an order, fed through best_n_offer, and read back as parallel
 * values and indices, best first. Results are compared with hand-worked streams and full sorts;
 * further tests cover the growing slot table behind the ids and the refused cases.
 */
#include "toolkit/foundation/numerics/best_n_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/message_queues.h"

namespace {

class BestNListsTest : public ::testing::Test {
 protected:
  void SetUp() override { vlt::toolkit::reset_foundation_state(); }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }
};

// values[k] and indices[k] belong to the same offer; an index counts offers from 0, refused ones
// included.
struct Delivery {
  std::vector<float> values;
  std::vector<int> indices;
};

// Asks for the count first because both reads write that many entries into memory the caller
// supplies. A list holding fewer than n gives a shorter delivery.
Delivery deliver(int id) {
  Delivery d;
  d.values.resize(static_cast<std::size_t>(best_n_available(id)));
  d.indices.resize(d.values.size());
  EXPECT_EQ(best_n_values(d.values.data(), id), 1);
  EXPECT_EQ(best_n_indices(d.indices.data(), id), 1);
  return d;
}

TEST_F(BestNListsTest, SmallStreamsTable) {
  const std::vector<float> offers = {5, 1, 4, 2, 3, 0, 6};
  struct Case {
    int order;
    std::vector<int> accepted;  // result of each offer
    std::vector<float> values;
    std::vector<int> indices;
  };
  const Case cases[] = {
      {-1, {1, 1, 1, 1, 1, 1, 0}, {0, 1, 2}, {5, 1, 3}},
      {1, {1, 1, 1, 1, 1, 1, 1}, {6, 5, 4}, {6, 0, 2}},
      {0, {1, 1, 1, 1, 1, 1, 0}, {0, 1, 2}, {5, 1, 3}},
  };
  for (const Case& c : cases) {
    const int id = make_best_n_float_list(3, c.order);
    // The buffer holds 2n = 6 offers, so the first six are taken in each order. Cutting it to
    // three then sets the bar: 2 for order -1, which refuses the 6, and 3 for order 1, which lets
    // it in.
    for (std::size_t k = 0; k < offers.size(); ++k)
      EXPECT_EQ(best_n_offer(offers[k], id), c.accepted[k]) << c.order << " offer " << k;
    EXPECT_EQ(best_n_sorts(id), 1) << c.order;
    EXPECT_EQ(best_n_offered(id), 7);
    const Delivery d = deliver(id);
    EXPECT_EQ(d.values, c.values) << c.order;
    EXPECT_EQ(d.indices, c.indices) << c.order;
    EXPECT_EQ(free_best_n_list(id), 1);
  }
}

TEST_F(BestNListsTest, ThresholdIsStrict) {
  const int low = make_best_n_float_list(2, -1);
  const int high = make_best_n_float_list(2, 1);
  for (float s : {4.0f, 3.0f, 2.0f, 1.0f}) {
    best_n_offer(s, low);
    best_n_offer(s, high);
  }
  float below = 0;
  float above = 0;
  // After four offers the best two are {1, 2} in low and {4, 3} in high. The threshold is the
  // worst of these, and an equal offer is refused.
  ASSERT_EQ(best_n_threshold(&below, low), 1);
  EXPECT_EQ(below, 2.0f);
  ASSERT_EQ(best_n_accept_above(&above, high), 1);
  EXPECT_EQ(above, 3.0f);
  EXPECT_EQ(best_n_offer(2.0f, low), 0);
  EXPECT_EQ(best_n_offer(3.0f, high), 0);
  EXPECT_EQ(best_n_offer(1.5f, low), 1);
  EXPECT_EQ(best_n_offer(3.5f, high), 1);
}

TEST_F(BestNListsTest, RandomStreamsMatchFullSort) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> score(-100.0f, 100.0f);
  for (int order : {-1, 1}) {
    for (int n : {1, 4, 25}) {
      const int id = make_best_n_float_list(n, order);
      std::vector<std::pair<float, int>> all;
      for (int k = 0; k < 1000; ++k) {
        const float s = score(random);
        all.emplace_back(s, k);
        best_n_offer(s, id);
      }
      // Pairs compare by score, then by index, so equal scores would get an order here that the
      // list need not share.
      if (order > 0)
        std::sort(all.begin(), all.end(), std::greater<>());
      else
        std::sort(all.begin(), all.end());
      const Delivery d = deliver(id);
      ASSERT_EQ(d.values.size(), static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        EXPECT_EQ(d.values[static_cast<std::size_t>(k)], all[static_cast<std::size_t>(k)].first);
        EXPECT_EQ(d.indices[static_cast<std::size_t>(k)], all[static_cast<std::size_t>(k)].second);
      }
      // 1000 offers far exceed the 2n buffer, which is 50 at n = 25, so one sort cannot be enough.
      EXPECT_GT(best_n_sorts(id), 1);
      free_best_n_list(id);
    }
  }
}

TEST_F(BestNListsTest, OrderZeroKeepsSmallestOfFirstTwoN) {
  const int id = make_best_n_float_list(2, 0);
  // Order 0 closes the list after 2n = 4 offers: 6 and 7 are the smallest of these, and the far
  // smaller -50 and -60 come too late.
  for (float s : {9.0f, 8.0f, 7.0f, 6.0f, -50.0f, -60.0f}) best_n_offer(s, id);
  const Delivery d = deliver(id);
  EXPECT_EQ(d.values, (std::vector<float>{6.0f, 7.0f}));
  EXPECT_EQ(d.indices, (std::vector<int>{3, 2}));
}

TEST_F(BestNListsTest, FewerThanNTakeThresholdFromWorstBuffered) {
  const int id = make_best_n_float_list(5, -1);
  float threshold = 0;
  const Delivery none = deliver(id);
  EXPECT_TRUE(none.values.empty());
  best_n_threshold(&threshold, id);
  EXPECT_EQ(threshold, 1e7f);
  for (float s : {3.0f, -1.0f, 2.0f}) best_n_offer(s, id);
  const Delivery d = deliver(id);
  EXPECT_EQ(d.values, (std::vector<float>{-1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(d.indices, (std::vector<int>{1, 2, 0}));
  best_n_threshold(&threshold, id);
  EXPECT_EQ(threshold, 3.0f);
}

TEST_F(BestNListsTest, SlotTableGrowsAndReusesFreedSlots) {
  std::vector<int> ids;
  for (int k = 0; k < 10; ++k) ids.push_back(make_best_n_float_list(2, -1));
  EXPECT_EQ(ids.back(), 9);
  EXPECT_EQ(vlt::toolkit::foundation_state().best_n_lists.capacity, 10);
  // Ids are slot numbers shared by float, int and double lists. The eleventh list finds ten slots
  // taken and raises the capacity to 20.
  EXPECT_EQ(make_best_n_int_list(2, -1), 10);
  EXPECT_EQ(vlt::toolkit::foundation_state().best_n_lists.capacity, 20);
  EXPECT_EQ(free_best_n_list(3), 1);
  EXPECT_EQ(free_best_n_list(3), 0);
  // The freed slot 3 is handed out before the unused slot 11.
  EXPECT_EQ(make_best_n_double_list(2, 1), 3);
  char name[8] = {};
  ASSERT_EQ(best_n_type_name(name, 3), 1);
  EXPECT_STREQ(name, "double");
  EXPECT_EQ(best_n_type_name(name, 11), 0);
}

TEST_F(BestNListsTest, RefusedKindsAndSizes) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_best_n_list(3, "short", -1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no such type as a list of short\n");
  const int errors = error_count();
  EXPECT_EQ(make_best_n_float_list(0, -1), -1);
  // Twice this size is 2147483648, one more than a 32-bit int can hold.
  EXPECT_EQ(make_best_n_float_list(1 << 30, -1), -1);
  EXPECT_EQ(error_count(), errors + 2);
  EXPECT_EQ(make_best_n_float_list(1, -1), 0);  // no slot was taken
}

TEST_F(BestNListsTest, OtherKindsAreNeverFilled) {
  const int id = make_best_n_int_list(3, -1);
  EXPECT_EQ(best_n_offer(1.0f, id), 0);
  EXPECT_EQ(best_n_offered(id), 0);
  float value = 42.0f;
  int index = 42;
  // Reading an int list reports 1 without writing, so 42 has to survive; the threshold call
  // reports 0 instead.
  EXPECT_EQ(best_n_values(&value, id), 1);
  EXPECT_EQ(best_n_indices(&index, id), 1);
  EXPECT_EQ(value, 42.0f);
  EXPECT_EQ(index, 42);
  EXPECT_EQ(best_n_threshold(&value, id), 0);
  // A negative id, a free slot within the table and an id past its end.
  for (int bad : {-1, 1, 99}) {
    EXPECT_EQ(best_n_offer(1.0f, bad), 0);
    EXPECT_EQ(best_n_values(&value, bad), 0);
    EXPECT_EQ(best_n_available(bad), 0);
    EXPECT_EQ(free_best_n_list(bad), 0);
  }
}

}  // namespace
