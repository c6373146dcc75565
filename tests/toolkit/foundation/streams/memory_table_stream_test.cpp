/*
 * Checks how an object's table of named arrays is written to a binary stream and read back into
 * another object. The tests fill the table of one source object, turn it into bytes, and then
 * inspect those bytes at fixed offsets, read them into a fresh object, or damage them first. The
 * stream is a 52-byte header followed by an 88-byte entry for each array, with that array's data
 * directly behind its entry. Object types, handles and tables live in global toolkit state, so the
 * fixture resets it before and after each test.
 */
#include "toolkit/foundation/streams/memory_table_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/foundation/objects/file_registry.h"
#include "toolkit/foundation/state/foundation_state.h"
#include "toolkit/foundation/objects/memory_tables.h"
#include "toolkit/foundation/objects/message_queues.h"
#include "toolkit/foundation/object_system/object_system.h"

namespace {

// The tests use only the memory table that goes with an object, so the object itself can be
// minimal.
struct Empty {
  int unused;
};

using File = vlt::toolkit::OwnedFile;

// The rewind lets a stream that has just been written be read from its start; C requires a
// repositioning between writing and reading the same stream. The int holds EOF apart from a data
// byte of 255.
std::vector<unsigned char> bytes_of(std::FILE* file) {
  std::rewind(file);
  std::vector<unsigned char> bytes;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

File file_holding(const std::vector<unsigned char>& bytes) {
  File file(std::tmpfile());
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  return file;
}

// Words are stored lowest byte first, so 04 03 02 01 reads as 0x01020304. The top byte is widened
// to unsigned before its shift, so that it does not run into the sign bit of an int.
std::int32_t word_at(const std::vector<unsigned char>& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                                   (std::uint32_t{bytes[offset + 3]} << 24));
}

// The inverse of word_at(), for damaging one word of a good stream; the four bytes at offset must
// already exist.
void put_word_at(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

class MemoryTableStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vlt::toolkit::reset_foundation_state();
    // The type has to be registered before make() can create an object of it.
    register_object_type(5, "surface", sizeof(Empty), 10);
    source = make();
  }
  void TearDown() override { vlt::toolkit::reset_foundation_state(); }

  static int make() {
    int handle = 0;
    vlt::toolkit::make_object<Empty>(5, handle);
    return handle;
  }

  // Writes the source table as it stands at the time of the call, so a test can compare the stream
  // before and after a change.
  std::vector<unsigned char> written() {
    File file(std::tmpfile());
    EXPECT_EQ(write_memory_table(file.get(), source), 1);
    return bytes_of(file.get());
  }

  int source = 0;
};

TEST_F(MemoryTableStreamTest, TheLayoutIsWordsThenNamedEntriesThenData) {
  // With no arrays the stream is the header alone, 13 words of 4 bytes.
  EXPECT_EQ(written().size(), 52u);
  auto* x = static_cast<std::int32_t*>(malloc_Z_array(source, 3, 4, "x", nullptr));
  x[0] = 1;
  x[1] = -2;
  x[2] = 0x01020304;
  const auto bytes = written();
  ASSERT_EQ(bytes.size(), 52u + 88u + 12u);
  EXPECT_EQ(word_at(bytes, 0), 0);
  EXPECT_EQ(word_at(bytes, 4), 1);     // length
  EXPECT_EQ(word_at(bytes, 8), 100);   // capacity
  EXPECT_EQ(word_at(bytes, 12), 12);   // total bytes
  EXPECT_EQ(word_at(bytes, 36), get_memory_handle(source));
  EXPECT_EQ(word_at(bytes, 40), source);  // owner
  EXPECT_EQ(word_at(bytes, 52), 0);    // entry marker
  EXPECT_EQ(word_at(bytes, 56), 12);   // bytes
  EXPECT_EQ(bytes[60], 'x');
  // The name field runs from byte 60 to 99, 40 bytes, and is filled up with zeros behind the name.
  for (std::size_t i = 61; i < 100; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(word_at(bytes, 104), 12);  // used
  EXPECT_EQ(word_at(bytes, 108), 4);   // element size
  EXPECT_EQ(word_at(bytes, 132), 0);   // reserved
  EXPECT_EQ(word_at(bytes, 136), source);
  // The data starts at 52 + 88 = 140, right behind the only entry.
  EXPECT_EQ(word_at(bytes, 140), 1);
  EXPECT_EQ(word_at(bytes, 144), -2);
  EXPECT_EQ(bytes[148], 0x04);
  EXPECT_EQ(bytes[151], 0x01);
}

TEST_F(MemoryTableStreamTest, ARoundTripGivesTheSameArraysNamesMarksAndSizes) {
  auto* a = static_cast<float*>(malloc_Z_array(source, 4, 4, "coordinates", nullptr));
  for (int i = 0; i < 4; ++i) a[i] = 0.5f * static_cast<float>(i);
  auto* b = static_cast<char*>(malloc_Z_array(source, 6, 1, "names", nullptr));
  // Six bytes with a NUL in the middle and one at the end, so a copy that stopped at the first NUL
  // would be noticed.
  std::memcpy(b, "ab\0cd", 6);
  malloc_Z_array(source, 3, 1, "names", b);  // used below bytes
  protect_array(source, a);
  // Forty characters fill the whole name field and leave no room for a closing NUL; the lookup
  // must still find the name. The array also has no elements, so its entry has no data behind it.
  const std::string forty(40, 'z');
  malloc_Z_array(source, 0, 4, forty.c_str(), nullptr);

  const auto bytes = written();
  const int target = make();
  File file = file_holding(bytes);
  ASSERT_EQ(read_memory_table(file.get(), target), 1);

  auto* a2 = static_cast<float*>(get_named_array("coordinates", target));
  auto* b2 = static_cast<char*>(get_named_array("names", target));
  ASSERT_NE(a2, nullptr);
  ASSERT_NE(b2, nullptr);
  // The array read must be a block of its own, not the source's address carried over.
  EXPECT_NE(a2, a);
  EXPECT_EQ(a2[3], 1.5f);
  EXPECT_EQ(std::memcmp(b2, "ab\0cd", 6), 0);
  EXPECT_EQ(named_array_bytes(target, b2), 6);
  EXPECT_EQ(array_used_bytes(target, b2), 3);
  EXPECT_NE(get_named_array(forty.c_str(), target), nullptr);
  testing::internal::CaptureStdout();
  purge_memory_table(target);  // only the protected array stays
  testing::internal::GetCapturedStdout();
  // Surviving the purge shows that the protection mark travelled with the stream.
  EXPECT_EQ(get_named_array("coordinates", target), a2);
  EXPECT_EQ(get_named_array("names", target), nullptr);
  // Deleting the object frees what was read.
  delete_object(target);
  EXPECT_EQ(find_memory_table(target), -1);
}

TEST_F(MemoryTableStreamTest, ATableReadAndWrittenAgainGivesItsStreamBack) {
  // Padded, so the pad offsets are not all 0; one array belongs to the
  // object and one to its table handle, so each owner word says whose it is.
  testing::internal::CaptureStdout();
  set_memory_padding(source, 1);
  testing::internal::GetCapturedStdout();
  auto* a = static_cast<std::int32_t*>(malloc_Z_array(source, 3, 4, "a", nullptr));
  a[2] = 7;
  // Owned by the table handle instead of the object; its entry starts at 52 + 88 + 12 = 152,
  // behind the data of "a".
  malloc_Z_array(get_memory_handle(source), 2, 8, "b", nullptr);
  const auto first = written();
  ASSERT_EQ(first.size(), 52u + 2 * 88u + 12 + 16);
  ASSERT_NE(word_at(first, 52 + 88 + 12 + 60), 0);  // b's high pad copy follows a's two

  const int target = make();
  File file = file_holding(first);
  ASSERT_EQ(read_memory_table(file.get(), target), 1);
  File again(std::tmpfile());
  ASSERT_EQ(write_memory_table(again.get(), target), 1);
  const auto second = bytes_of(again.get());
  ASSERT_EQ(second.size(), first.size());

  // What the reader may change: the table handle is the reader's, and the
  // arrays come back without pads, so the pad sizes and the store are 0.
  std::vector<std::size_t> changed = {36, 44, 48};
  for (const std::size_t entry : {std::size_t{52}, std::size_t{52 + 88 + 12}})
    changed.insert(changed.end(), {entry + 68, entry + 72});
  EXPECT_EQ(word_at(second, 36), get_memory_handle(target));
  // Starts at 1 because changed[0] is the table handle's offset, which must hold the target's
  // handle and was checked just above.
  for (std::size_t k = 1; k < changed.size(); ++k) EXPECT_EQ(word_at(second, changed[k]), 0) << changed[k];
  for (std::size_t offset = 0; offset < first.size(); offset += 4) {
    if (std::find(changed.begin(), changed.end(), offset) != changed.end()) continue;
    EXPECT_EQ(word_at(second, offset), word_at(first, offset)) << "word at " << offset;
  }
  // The owners as the source table had them.
  EXPECT_EQ(word_at(second, 40), source);
  // The owner words still name the source and its table, though the arrays now sit in the target's
  // table.
  EXPECT_EQ(word_at(second, 52 + 84), source);
  EXPECT_EQ(word_at(second, 52 + 88 + 12 + 84), get_memory_handle(source));
}

TEST_F(MemoryTableStreamTest, ATableWithAnEmptiedEntryReadsBack) {
  malloc_Z_array(source, 3, 4, "a", nullptr);
  auto* b = static_cast<std::int32_t*>(malloc_Z_array(source, 2, 4, "b", nullptr));
  b[1] = 9;
  free_entry_block(find_memory_table(source), 0);
  const auto bytes = written();
  // The emptied entry still takes its 88 bytes but has no data, so only the 8 bytes of "b" are
  // added.
  ASSERT_EQ(bytes.size(), 52u + 88 + 88 + 8);
  EXPECT_EQ(word_at(bytes, 12), 8);  // the total counts only what is held
  const int target = make();
  File file = file_holding(bytes);
  ASSERT_EQ(read_memory_table(file.get(), target), 1);
  // Finding 9 here shows that the reader took no data for the emptied entry and stayed in step
  // with the stream.
  EXPECT_EQ(static_cast<std::int32_t*>(get_named_array("b", target))[1], 9);
  EXPECT_EQ(named_array_bytes(target, get_named_array("a", target)), 0);
}

TEST_F(MemoryTableStreamTest, AMarkerOfOneMeansNoTableFollows) {
  const int target = make();
  File file = file_holding({1, 0, 0, 0});
  EXPECT_EQ(read_memory_table(file.get(), target), 1);
  EXPECT_EQ(vlt::toolkit::table_of(target)->length(), 0);
}

TEST_F(MemoryTableStreamTest, TruncatedOrInconsistentStreamsChangeNothing) {
  auto* a = static_cast<int*>(malloc_Z_array(source, 5, 4, "a", nullptr));
  for (int i = 0; i < 5; ++i) a[i] = i;
  malloc_Z_array(source, 2, 8, "b", nullptr);
  const auto bytes = written();

  const int target = make();
  auto* kept = static_cast<int*>(malloc_Z_array(target, 1, 4, "kept", nullptr));
  *kept = 42;
  const auto expect_refused = [&](const std::vector<unsigned char>& stream, const std::string& what) {
    File file = file_holding(stream);
    EXPECT_EQ(read_memory_table(file.get(), target), 0) << what;
    // Compares the address, so freeing the old array and making an equal one would not pass.
    EXPECT_EQ(get_named_array("kept", target), kept) << what;
    EXPECT_EQ(get_named_array("a", target), nullptr) << what;
    EXPECT_EQ(vlt::toolkit::table_of(target)->total_bytes, 4) << what;
  };
  // Tries each shorter length, from an empty file to one byte missing, against the same target, so
  // harm done by one refusal would also show in the next.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    expect_refused(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                   "cut at " + std::to_string(cut));

  struct Patch {
    std::size_t offset;
    std::uint32_t value;
    const char* what;
  };
  // The intact stream has 2 entries and 20 + 16 = 36 data bytes, the first entry holding 20. Hence
  // a count of 3, a capacity of 1, a total of 99 and 21 used bytes each contradict the rest.
  for (const Patch& patch : {Patch{56, 0x7fffffff, "an entry larger than the stream"},
                             Patch{56, 0xffffffff, "a negative entry size"},
                             Patch{4, 3, "more entries than the stream holds"},
                             Patch{4, 0xfffffffe, "a negative entry count"},
                             Patch{8, 1, "a capacity below the count"},
                             Patch{12, 99, "a byte total that does not match"},
                             Patch{52, 1, "an entry without its marker"},
                             Patch{104, 21, "more bytes used than held"}}) {
    // A new copy for each patch, so only one word is wrong at a time.
    auto patched = bytes;
    put_word_at(patched, patch.offset, patch.value);
    expect_refused(patched, patch.what);
  }
  EXPECT_GT(error_count(), 0);
}

TEST_F(MemoryTableStreamTest, WritingToAFailingStreamIsNotSuccess) {
  malloc_Z_array(source, 5, 4, "a", nullptr);
  File file(std::tmpfile());
  // The running program's own file, found through Linux's /proc and opened for reading only, so
  // writes to the stream fail.
  File read_only(std::fopen("/proc/self/exe", "r"));
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(write_memory_table(read_only.get(), source), 0);
  EXPECT_EQ(write_memory_table(file.get(), 9999), 0);
}

}  // namespace
