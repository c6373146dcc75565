/*
 * Exercises the v3Buffer byte buffer in its two modes, queue and stack, through create, put, get,
 * unget, reset and free. Fixed cases pin down exact capacities, offsets and result codes, and a
 * seeded random run compares the queue with a std::deque. A record has to start zeroed, because
 * create refuses one that is already in use, and the bytes it holds belong to it until
 * v3BufferFree. The small helpers turn strings into pointer and length pairs so that a case reads
 * as text in, text out.
 */
#include "runtime/growable_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns one buffer record for a test and frees it at the end.
struct BufferGuard {
  // Zeroed at the start because mode 0 marks a record as not yet created. The destructor also runs
  // after a refused create, so v3BufferFree is called on such records too.
  v3Buffer buffer{};
  ~BufferGuard() { v3BufferFree(&buffer); }
  v3Buffer* operator->() { return &buffer; }
  v3Buffer* get() { return &buffer; }
};

int put(v3Buffer* buffer, const std::string& text) {
  return v3BufferPut(buffer, text.data(), text.size());
}
int unget(v3Buffer* buffer, const std::string& text) {
  return v3BufferUnget(buffer, text.data(), text.size());
}

// Asks for length bytes and then cuts the string to the count v3BufferGet reports, so a short read
// shows up as a shorter string and not as trailing zeros.
std::string take(v3Buffer* buffer, std::uint64_t length) {
  std::string text(length, '\0');
  text.resize(v3BufferGet(text.data(), length, buffer));
  return text;
}

// Compares the memory field as an address, not by the bytes behind it, so two records are the same
// only if they point to the same block.
bool sameRecord(const v3Buffer& a, const v3Buffer& b) {
  return a.length == b.length && a.capacity == b.capacity && a.grow == b.grow &&
         a.put_offset == b.put_offset && a.get_offset == b.get_offset && a.memory == b.memory &&
         a.mode == b.mode;
}

// The product alone would repeat after 256 bytes. Adding i / 256 shifts the pattern by one for
// each such run, so data displaced by 256 bytes does not compare equal: byte 0 is 0, byte 256 is
// 1.
std::vector<unsigned char> numbered(std::size_t length) {
  std::vector<unsigned char> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + i / 256);
  return bytes;
}

// Capacity rises from 86016 in steps of 20480. Putting 100000 bytes lacks 13984, so one step gives
// 106496; 107000 lacks 20984, more than one step, so two give 126976. Data that fits exactly,
// 86016 or 106496 bytes, causes no further step.
TEST(GrowableBuffer, GrowsByWholeStepsThatMakeTheDataFit) {
  struct Case {
    std::uint64_t put;
    std::uint64_t capacity;
  };
  for (const Case c :
       {Case{86016, 86016}, Case{100000, 106496}, Case{106496, 106496}, Case{107000, 126976}}) {
    BufferGuard guard;
    ASSERT_EQ(v3BufferCreate(guard.get(), 86016, kV3BufferQueue, 20480, nullptr, 0), 0);
    const std::vector<unsigned char> data = numbered(c.put);
    ASSERT_EQ(v3BufferPut(guard.get(), data.data(), data.size()), 0);
    EXPECT_EQ(guard->capacity, c.capacity) << "after putting " << c.put;
    std::vector<unsigned char> back(c.put);
    ASSERT_EQ(v3BufferGet(back.data(), back.size(), guard.get()), c.put);
    EXPECT_EQ(back, data);
  }
}

// A grow step of 0 makes the memory fixed. The refused put stores nothing, so the sixteen bytes
// given to create come back unchanged.
TEST(GrowableBuffer, FixedBufferRefusesTheSeventeenthByte) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 0, "0123456789abcdef", 16), 0);
  EXPECT_EQ(put(guard.get(), "x"), -2);
  EXPECT_EQ(v3BufferLength(guard.get()), 16u);
  EXPECT_EQ(take(guard.get(), 100), "0123456789abcdef");
}

TEST(GrowableBuffer, InitialDataThatDoesNotFitAFixedBufferIsRefused) {
  BufferGuard guard;
  EXPECT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 0, "0123456789abcdefg", 17), -2);
}

TEST(GrowableBuffer, QueueReturnsBytesInTheOrderPut) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 64, kV3BufferQueue, 64, nullptr, 0), 0);
  ASSERT_EQ(put(guard.get(), "abcdef"), 0);
  EXPECT_EQ(take(guard.get(), 3), "abc");
  EXPECT_EQ(take(guard.get(), 3), "def");
  EXPECT_EQ(v3BufferLength(guard.get()), 0u);
}

// The stack gives back the most recent bytes but does not reverse them: a get of 3 returns "def",
// not "fed".
TEST(GrowableBuffer, StackReturnsTheLastPieceFirstInItsOrder) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 64, kV3BufferStack, 64, nullptr, 0), 0);
  ASSERT_EQ(put(guard.get(), "abc"), 0);
  ASSERT_EQ(put(guard.get(), "def"), 0);
  EXPECT_EQ(take(guard.get(), 3), "def");
  EXPECT_EQ(take(guard.get(), 3), "abc");
}

TEST(GrowableBuffer, GetReturnsOnlyTheBytesHeld) {
  for (const int mode : {kV3BufferQueue, kV3BufferStack}) {
    BufferGuard guard;
    ASSERT_EQ(v3BufferCreate(guard.get(), 32, mode, 32, "hello", 5), 0);
    EXPECT_EQ(take(guard.get(), 1000), "hello") << "mode " << mode;
    EXPECT_EQ(take(guard.get(), 10), "") << "mode " << mode;
  }
}

// Taking "ef" leaves "abcd", and the unget appends to make "abcdXYZ". The last four bytes are
// therefore "dXYZ", with one byte from before the unget.
TEST(GrowableBuffer, UngetInStackModeIsAPut) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 8, kV3BufferStack, 8, "abcdef", 6), 0);
  EXPECT_EQ(take(guard.get(), 2), "ef");
  ASSERT_EQ(unget(guard.get(), "XYZ"), 0);
  EXPECT_EQ(take(guard.get(), 4), "dXYZ");
}

TEST(GrowableBuffer, UngetInQueueModeComesBackFirst) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 16, "abcdefgh", 8), 0);
  EXPECT_EQ(take(guard.get(), 5), "abcde");
  ASSERT_EQ(unget(guard.get(), "XYZ"), 0);
  // Five bytes were taken, so the read offset stood at 5; three bytes placed in front of it move
  // it back to 2.
  EXPECT_EQ(guard->get_offset, 2u);
  EXPECT_EQ(take(guard.get(), 100), "XYZfgh");
}

TEST(GrowableBuffer, UngetInQueueModeWrapsToTheEndOfTheMemory) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 16, "abcdefghij", 10), 0);
  EXPECT_EQ(take(guard.get(), 2), "ab");
  ASSERT_EQ(unget(guard.get(), "UVWXY"), 0);
  // The read offset was 2, and going back five gives -3, which wraps to 13 in a memory of 16.
  // Eight bytes were left, so thirteen are now held and no growth is needed.
  EXPECT_EQ(guard->get_offset, 13u);
  EXPECT_EQ(guard->capacity, 16u);
  // These four bytes lie at offsets 13, 14, 15 and 0, so a single get has to cross the end of the
  // memory.
  EXPECT_EQ(take(guard.get(), 4), "UVWX");
  EXPECT_EQ(take(guard.get(), 100), "Ycdefghij");
}

TEST(GrowableBuffer, WrappedQueueKeepsItsOrderWhenItGrows) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 16, "abcdefghij", 10), 0);
  ASSERT_EQ(unget(guard.get(), "UVWXYZ"), 0);
  // Ten bytes and the six ungot ones fill all 16 places, with the data starting at offset 10. Ten
  // more need 26, so one step makes 32, and the wrapped part has to be put back in order as the
  // memory grows.
  ASSERT_EQ(put(guard.get(), "0123456789"), 0);
  EXPECT_EQ(guard->capacity, 32u);
  EXPECT_EQ(take(guard.get(), 100), "UVWXYZabcdefghij0123456789");
}

TEST(GrowableBuffer, QueueReusesTheSpaceFreedAtTheFront) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 0, "abcdefghijklmn", 14), 0);
  EXPECT_EQ(take(guard.get(), 10), "abcdefghij");
  // Four bytes remain of the fourteen, so twelve more fill the memory exactly. Only two places are
  // free behind the data; the other ten are those freed at the front.
  ASSERT_EQ(put(guard.get(), "0123456789AB"), 0);
  EXPECT_EQ(v3BufferLength(guard.get()), 16u);
  EXPECT_EQ(take(guard.get(), 100), "klmn0123456789AB");
}

// Random puts, gets and ungets against a double-ended queue as the model, on
// small memories so that the ring wraps and grows often.
TEST(GrowableBuffer, QueueAgreesWithAModelUnderMixedUse) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 50; ++round) {
    BufferGuard guard;
    // Sizes run from 16 to 22 and grow steps from 1 to 5, so a single put may need several steps.
    ASSERT_EQ(
        v3BufferCreate(guard.get(), 16 + round % 7, kV3BufferQueue, 1 + round % 5, nullptr, 0), 0);
    std::deque<unsigned char> model;
    for (int step = 0; step < 300; ++step) {
      // Lengths run from 0 to 11, which makes empty puts, ungets and gets part of the mix.
      const std::size_t length = random() % 12;
      std::vector<unsigned char> bytes(length);
      for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
      switch (random() % 3) {
        case 0:
          ASSERT_EQ(v3BufferPut(guard.get(), bytes.data(), length), 0);
          model.insert(model.end(), bytes.begin(), bytes.end());
          break;
        case 1:
          ASSERT_EQ(v3BufferUnget(guard.get(), bytes.data(), length), 0);
          // Inserted as one piece, since an unget keeps the order inside the piece.
          model.insert(model.begin(), bytes.begin(), bytes.end());
          break;
        default: {
          const std::size_t taken = v3BufferGet(bytes.data(), length, guard.get());
          ASSERT_EQ(taken, std::min(length, model.size()));
          ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + taken, model.begin()))
              << "round " << round;
          model.erase(model.begin(), model.begin() + taken);
        }
      }
      ASSERT_EQ(v3BufferLength(guard.get()), model.size());
    }
    // Drains what is left, so bytes not reached by the random gets are compared as well.
    std::vector<unsigned char> rest(model.size());
    ASSERT_EQ(v3BufferGet(rest.data(), rest.size(), guard.get()), model.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), model.begin())) << "round " << round;
  }
}

TEST(GrowableBuffer, CreateRefusals) {
  BufferGuard guard;
  EXPECT_EQ(v3BufferCreate(nullptr, 16, kV3BufferQueue, 0, nullptr, 0), -4);
  EXPECT_EQ(v3BufferCreate(guard.get(), 16, 3, 0, nullptr, 0), -3);
  EXPECT_EQ(v3BufferCreate(guard.get(), 0, kV3BufferQueue, 0, nullptr, 0), -1);
  // A refused create leaves mode at 0, so the record still counts as not created.
  EXPECT_EQ(guard->mode, 0);
}

TEST(GrowableBuffer, CreatingTwiceLeavesTheBufferAsItWas) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 32, kV3BufferStack, 8, "abc", 3), 0);
  const v3Buffer before = guard.buffer;
  // The arguments are valid in themselves and differ from the first call, so a create that
  // overwrote anything would show in the record or in the bytes read afterwards.
  EXPECT_EQ(v3BufferCreate(guard.get(), 64, kV3BufferQueue, 16, "xyz", 3), -2);
  EXPECT_TRUE(sameRecord(before, guard.buffer));
  EXPECT_EQ(take(guard.get(), 10), "abc");
}

TEST(GrowableBuffer, UncreatedAndNullBuffers) {
  v3Buffer zeroed{};
  char byte = 0;
  EXPECT_EQ(v3BufferLength(nullptr), 0u);
  EXPECT_EQ(v3BufferGet(&byte, 1, nullptr), 0u);
  EXPECT_EQ(v3BufferGet(&byte, 1, &zeroed), 0u);
  EXPECT_EQ(v3BufferUnget(nullptr, "a", 1), -4);
  // A null record gives -4 and a zeroed one -3, while length and get answer 0 for a missing buffer
  // and have no error code.
  EXPECT_EQ(v3BufferUnget(&zeroed, "a", 1), -3);
  EXPECT_EQ(v3BufferReset(nullptr), -4);
}

TEST(GrowableBuffer, ResetKeepsTheMemoryAndForgetsTheBytes) {
  BufferGuard guard;
  ASSERT_EQ(v3BufferCreate(guard.get(), 16, kV3BufferQueue, 16, "abcdef", 6), 0);
  // Moves the read offset off the start, so the reset has an offset to clear as well as a length.
  take(guard.get(), 2);
  void* memory = guard->memory;
  EXPECT_EQ(v3BufferReset(guard.get()), 0);
  EXPECT_EQ(v3BufferLength(guard.get()), 0u);
  EXPECT_EQ(guard->memory, memory);
  ASSERT_EQ(put(guard.get(), "xy"), 0);
  EXPECT_EQ(take(guard.get(), 10), "xy");
}

TEST(GrowableBuffer, FreeZeroesTheRecord) {
  // Held without a BufferGuard because the test frees it by hand and then looks at the record. The
  // second create succeeds only because the free set mode back to 0.
  v3Buffer buffer{};
  ASSERT_EQ(v3BufferCreate(&buffer, 16, kV3BufferQueue, 16, "abc", 3), 0);
  v3BufferFree(&buffer);
  const v3Buffer zero{};
  EXPECT_TRUE(sameRecord(buffer, zero));
  EXPECT_EQ(v3BufferCreate(&buffer, 16, kV3BufferQueue, 16, nullptr, 0), 0);
  v3BufferFree(&buffer);
}

TEST(GrowableBuffer, SelfTestPasses) { EXPECT_EQ(v3BufferTest(), 0); }

}  // namespace
