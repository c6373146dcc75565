/*
 * Checks that deleting a file first overwrites a regular file's content with zeros and then
 * removes its name. Links, FIFOs and device nodes must lose only their name, with nothing written
 * through them, and directories are refused. Other tests hold a lock or withdraw a permission to
 * stop the deletion at different stages, then look at what remains of the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "runtime/file_operations.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace {

using vlt_test::exists;
using vlt_test::readFile;
using vlt_test::TempDir;
using vlt_test::writeFile;

class FileDelete : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  std::string at(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
};

TEST_F(FileDelete, MissingFileIsSuccessAndBadPathsAreRefused) {
  // A missing file, or a missing directory on the way to it, already satisfies the request and
  // counts as success.
  EXPECT_EQ(v3FileDelete(at("never").c_str()), 0);
  EXPECT_EQ(v3FileDelete(at("no/such/dir").c_str()), 0);
  EXPECT_EQ(v3FileDelete(nullptr), kV3FileBadPath);
  EXPECT_EQ(v3FileDelete(std::string(256, 'a').c_str()), kV3FileBadPath);
}

TEST_F(FileDelete, OverwritesTheContentWithZerosBeforeRemoving) {
  const std::string content(10000, '\x5A');  // more than two zero-fill pieces
  writeFile(at("victim"), content);
  // A second hard link keeps the same data reachable after the first name is gone, so the
  // overwritten bytes can still be read.
  ASSERT_EQ(::link(at("victim").c_str(), at("witness").c_str()), 0);
  EXPECT_EQ(v3FileDelete(at("victim").c_str()), 0);
  EXPECT_FALSE(exists(at("victim")));
  EXPECT_EQ(readFile(at("witness")), std::string(10000, '\0'));
}

TEST_F(FileDelete, BarsAreRemovedFromThePath) {
  writeFile(at("ab"), "x");
  EXPECT_EQ(v3FileDelete(at("a|b").c_str()), 0);
  EXPECT_FALSE(exists(at("ab")));
}

TEST_F(FileDelete, FileLockedByAnotherRecordIsLeftUntouched) {
  // Even a shared lock blocks the deletion, and the code reports the exclusive lock that could not
  // be had. The content must survive, so the refusal has to come before the zero fill.
  for (const std::uint32_t held : {kV3LockShared, kV3LockExclusive}) {
    writeFile(at("locked"), "keep me");
    v3File holder{};
    ASSERT_EQ(v3FileOpen(&holder, at("locked").c_str(), kV3FileRead, held), 0);
    EXPECT_EQ(v3FileDelete(at("locked").c_str()), kV3FileExclusiveLockHeld) << held;
    EXPECT_EQ(readFile(at("locked")), "keep me");
    ASSERT_EQ(v3FileClose(&holder), 0);
    EXPECT_EQ(v3FileDelete(at("locked").c_str()), 0);
    EXPECT_FALSE(exists(at("locked")));
  }
}

TEST_F(FileDelete, DirectoryIsRefused) {
  ASSERT_EQ(::mkdir(at("d").c_str(), 0700), 0);
  EXPECT_EQ(v3FileDelete(at("d").c_str()), kV3FileFailed);
  EXPECT_TRUE(exists(at("d")));
}

TEST_F(FileDelete, SymbolicLinkIsRemovedAndItsTargetNeverTouched) {
  writeFile(at("target"), "precious");
  ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
  ASSERT_EQ(::symlink(at("gone").c_str(), at("dangling").c_str()), 0);
  ASSERT_EQ(::mkdir(at("d").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(at("d").c_str(), at("dirlink").c_str()), 0);
  // Covers a link to a file, one to nothing and one to a directory; the last must not be refused
  // as a directory would be.
  for (const char* name : {"link", "dangling", "dirlink"}) {
    EXPECT_EQ(v3FileDelete(at(name).c_str()), 0) << name;
    EXPECT_FALSE(exists(at(name))) << name;
  }
  EXPECT_EQ(readFile(at("target")), "precious");
  EXPECT_TRUE(exists(at("d")));
}

TEST_F(FileDelete, FifoWithoutReaderIsRemovedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const std::string path = at("fifo");
  // Opening a FIFO for writing normally waits for a reader, so the call runs in a child and not in
  // the test process itself.
  EXPECT_EQ(vlt_test::runInChild([&path] { return v3FileDelete(path.c_str()) == 0 ? 0 : 1; }), 0);
  EXPECT_FALSE(exists(path));
}

TEST_F(FileDelete, FifoWithReaderIsRemovedWithoutBeingWritten) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // O_NONBLOCK lets the read end open without a writer. With a reader present, bytes written by
  // the deletion would really arrive.
  const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(v3FileDelete(at("fifo").c_str()), 0);
  EXPECT_FALSE(exists(at("fifo")));
  char byte = 0;
  // End of file gives 0 and an error gives -1; only a result of 1 would mean that a byte had been
  // written.
  EXPECT_LT(::read(reader, &byte, 1), 1);
  ::close(reader);
}

TEST_F(FileDelete, DeviceNodeIsRemovedWithoutBeingWritten) {
  // The numbers of the null device, so nothing could land anywhere.
  if (::mknod(at("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here";
  }
  EXPECT_EQ(v3FileDelete(at("null").c_str()), 0);
  EXPECT_FALSE(exists(at("null")));
}

TEST_F(FileDelete, FileWithoutWritePermissionStays) {
  ASSERT_TRUE(vlt_test::handOver(dir_.path()));
  const auto refused = [this] {
    writeFile(at("ro"), "read only");
    // The directory would still allow the name to be removed, but the file cannot be opened for
    // writing to zero it, so it has to stay.
    EXPECT_EQ(::chmod(at("ro").c_str(), 0400), 0);
    EXPECT_EQ(v3FileDelete(at("ro").c_str()), kV3FileFailed);
    EXPECT_EQ(readFile(at("ro")), "read only");
    return 0;
  };
  const int result = vlt_test::runUnprivileged(refused);
  if (result == vlt_test::kPrivilegesKept) GTEST_SKIP() << "root cannot be given up here";
  EXPECT_EQ(result, 0);
}

TEST_F(FileDelete, DirectoryRefusingRemovalKeepsTheZeroedFile) {
  ASSERT_TRUE(vlt_test::handOver(dir_.path()));
  const auto refused = [this] {
    if (::mkdir(at("d").c_str(), 0700) != 0) return 1;
    writeFile(at("d") + "/f", "content");
    // Mode 0500 on the directory forbids removing the name but not writing to the file. The zero
    // fill therefore succeeds before the removal fails, leaving 7 zero bytes for the 7 of
    // "content". A failure code does not mean the content is intact.
    EXPECT_EQ(::chmod(at("d").c_str(), 0500), 0);
    EXPECT_EQ(v3FileDelete((at("d") + "/f").c_str()), kV3FileFailed);
    EXPECT_EQ(readFile(at("d") + "/f"), std::string(7, '\0'));
    return 0;
  };
  const int result = vlt_test::runUnprivileged(refused);
  if (result == vlt_test::kPrivilegesKept) GTEST_SKIP() << "root cannot be given up here";
  EXPECT_EQ(result, 0);
}

}  // namespace
