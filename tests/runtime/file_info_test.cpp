/*
 * Queries file information by path and compares the record's type, length, owner rights and times
 * with files prepared to known values. Each query goes through one fixture record, which a later
 * query overwrites, so a test checks its fields before asking again.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runtime/file_operations.h"
#include "tests/support/test_files.h"

namespace {

using vlt_test::TempDir;
using vlt_test::writeFile;

class FileInfo : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  std::string at(const std::string& name) const { return dir_ / name; }
  int info(const std::string& path) { return v3FileInfo(&info_, path.c_str()); }

  TempDir dir_;
  v3FileInfoRecord info_{};
};

// A bound local socket leaves a socket file behind.
bool makeSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  // The length check above leaves room for the terminating null, which the extra byte copies.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

TEST_F(FileInfo, ReportsTheFileType) {
  writeFile(at("plain"), std::string(1234, 'x'));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(makeSocketFile(at("sock")));
  const struct {
    std::string path;
    std::uint32_t type;
  } cases[] = {
      {at("plain"), kV3FileTypeRegular},
      {dir_.path(), kV3FileTypeDirectory},
      {"/dev/null", kV3FileTypeDevice},
      {at("fifo"), kV3FileTypeOther},
      {at("sock"), kV3FileTypeRegular},  // shares the regular-file bit
  };
  for (const auto& c : cases) {
    ASSERT_EQ(info(c.path), 0) << c.path;
    EXPECT_EQ(info_.type, c.type) << c.path;
  }
  // Asked again because the loop left the socket's data in the record.
  ASSERT_EQ(info(at("plain")), 0);
  EXPECT_EQ(info_.length, 1234u);
}

TEST_F(FileInfo, ReportsTheOwnerRights) {
  writeFile(at("f"), "x");
  // Read gives 1, write gives 2 + 4 and execute gives 8, so 0600 becomes 1 + 6 = 7 and 0700
  // becomes 15. Group and other bits count for nothing, as 0077 shows. Mode 0000 can still be
  // queried, since stat needs no permission on the file itself.
  const struct {
    mode_t mode;
    std::uint32_t rights;
  } cases[] = {{0600, 7}, {0400, 1}, {0200, 6}, {0100, 8}, {0700, 15}, {0077, 0}, {0000, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(at("f").c_str(), c.mode), 0);
    ASSERT_EQ(info(at("f")), 0);
    EXPECT_EQ(info_.rights, c.rights) << std::oct << c.mode;
  }
}

TEST_F(FileInfo, TimesCountWholeSecondsFrom2000) {
  writeFile(at("f"), "x");
  // 2000-01-01 00:00:00 UTC is 946684800 in Unix time, so these values lie 10 seconds before and
  // 10 seconds after it. Earlier times wrap around in the unsigned field.
  const timespec times[2] = {{946684790, 0}, {946684810, 0}};  // accessed, modified
  ASSERT_EQ(::utimensat(AT_FDCWD, at("f").c_str(), times, 0), 0);
  struct stat status {};
  ASSERT_EQ(::stat(at("f").c_str(), &status), 0);
  ASSERT_EQ(info(at("f")), 0);
  EXPECT_EQ(info_.modified.high, 10u);
  EXPECT_EQ(info_.modified.low, 0u);
  EXPECT_EQ(info_.accessed.high, static_cast<std::uint64_t>(-10));  // 1999-12-31 23:59:50
  EXPECT_EQ(info_.accessed.low, 0u);
  // The change time cannot be chosen through utimensat, so the expected value comes from stat.
  EXPECT_EQ(info_.changed.high, static_cast<std::uint64_t>(status.st_ctime - 946684800));
  EXPECT_EQ(info_.changed.low, 0u);
}

TEST_F(FileInfo, Failures) {
  // Set beforehand to show that a failed lookup clears old data.
  info_.length = 99;
  EXPECT_EQ(info(at("missing")), kV3FileMissing);
  EXPECT_EQ(info_.length, 0u);
  EXPECT_EQ(v3FileInfo(nullptr, at("x").c_str()), kV3FileFailed);
  EXPECT_EQ(v3FileInfo(&info_, nullptr), kV3FileFailed);
  EXPECT_EQ(info(std::string(256, 'a')), kV3FileBadPath);
  writeFile(at("ab"), "x");
  EXPECT_EQ(info(at("a|b")), 0);
}

}  // namespace
