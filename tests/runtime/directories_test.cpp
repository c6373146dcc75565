/*
 * Exercises the directory calls on real directories inside a temporary tree, checking return
 * codes, the record's fields and what is left on disk. The base fixture shares one record among
 * its helpers: an open for reading sets its state to 1, reads advance it, and a close returns it
 * to 0, while creating and testing for existence never leave it open. A derived fixture covers the
 * working directory, which belongs to the whole process and so has to be put back after each test.
 * Refusals that depend on permission bits run without root's privileges, because root is not bound
 * by those bits.
 */
#include "runtime/directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace {

using vlt_test::exists;
using vlt_test::TempDir;
using vlt_test::writeFile;

// A failed stat also gives false, so a missing path and a non-directory look the same. Links are
// followed.
bool isDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

class Directories : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  // Closes only a record in state 1, since closing one that is not open is itself an error. This
  // also releases the directory when an assertion ends a test early.
  void TearDown() override {
    if (record_.state == 1) v3DirClose(&record_);
  }
  std::string at(const std::string& name) const { return dir_ / name; }
  int open(const std::string& path, std::uint32_t flags) {
    return v3DirOpen(&record_, path.c_str(), flags);
  }
  int create(const std::string& path) { return open(path, kV3DirCreate); }

  TempDir dir_;
  // Zeroed so that state starts at 0; an open on a record in state 1 is refused.
  v3Dir record_{};
};

TEST_F(Directories, CreatesEveryMissingLevel) {
  ASSERT_EQ(create(at("testdir.tmp")), 0);
  // The first level already exists and is accepted, and the trailing slash does no harm. Only a
  // path whose last level exists is a failure, as the repeated create below shows.
  ASSERT_EQ(create(at("testdir.tmp/level2/level3/level4/")), 0);
  EXPECT_TRUE(isDirectory(at("testdir.tmp/level2")));
  EXPECT_TRUE(isDirectory(at("testdir.tmp/level2/level3")));
  EXPECT_TRUE(isDirectory(at("testdir.tmp/level2/level3/level4")));
  EXPECT_EQ(create(at("testdir.tmp")), kV3DirCreateFailed);
  EXPECT_EQ(record_.state, 0u);
  EXPECT_EQ(record_.path[0], '\0');  // creation leaves the record alone
}

TEST_F(Directories, CreatedLevelsHaveMode0750UnderTheUmask) {
  // The umask can only be read by setting it, so it is cleared for a moment and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(create(at("p/q")), 0);
  for (const char* level : {"p", "p/q"}) {
    struct stat status {};
    ASSERT_EQ(::stat(at(level).c_str(), &status), 0);
    // A umask of 077, for example, turns 0750 into 0700.
    EXPECT_EQ(status.st_mode & 0777, 0750 & ~mask) << level;
  }
}

TEST_F(Directories, NoLevelBeforeTheFirstBarIsEverCreated) {
  // With the bar removed the target is x/ab/c, but x lies before the first bar and is missing, so
  // the call fails and leaves nothing behind.
  EXPECT_EQ(create(at("x/a|b/c")), kV3DirCreateFailed);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_EQ(create(at("x/ab|c/d")), kV3DirCreateFailed);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));

  // Here only the existing temporary directory precedes the first bar. Levels after it are
  // created, even past a second bar: mn, then op, then q.
  ASSERT_EQ(create(at("a|b/c")), 0);
  EXPECT_TRUE(isDirectory(at("ab/c")));
  ASSERT_EQ(create(at("m|n/o|p/q")), 0);
  EXPECT_TRUE(isDirectory(at("mn/op/q")));
}

TEST_F(Directories, CreationFailsWhereAFileBlocksTheChain) {
  writeFile(at("file"), "x");
  // A file in the middle of the chain and a file holding the final name give the same code.
  EXPECT_EQ(create(at("file/sub")), kV3DirCreateFailed);
  EXPECT_EQ(create(at("file")), kV3DirCreateFailed);
}

TEST_F(Directories, DeleteRemovesOnlyEmptyDirectories) {
  ASSERT_EQ(create(at("top/deep")), 0);
  writeFile(at("top/file"), "x");
  EXPECT_EQ(v3DirDelete(at("top").c_str()), kV3DirNotEmpty);
  EXPECT_EQ(v3DirDelete(at("top/deep").c_str()), 0);
  EXPECT_FALSE(exists(at("top/deep")));
  EXPECT_EQ(v3DirDelete(at("top/deep").c_str()), kV3DirMissing);
  EXPECT_EQ(v3DirDelete(at("top/file").c_str()), kV3DirFailed);  // not a directory
  EXPECT_EQ(v3DirDelete(nullptr), kV3DirBadPath);
  EXPECT_EQ(v3DirDelete(std::string(256, 'a').c_str()), kV3DirBadPath);
  ASSERT_EQ(create(at("ab")), 0);
  EXPECT_EQ(v3DirDelete(at("a|b").c_str()), 0);
}

TEST_F(Directories, PermissionRefusals) {
  ASSERT_TRUE(vlt_test::handOver(dir_.path()));
  const auto refused = [this] {
    // Mode 0500 lets the owner enter and list the directory but not add or remove entries, so both
    // the delete and the create below must fail. Results 1 and 2 mark a failed setup step.
    if (create(at("locked/inner")) != 0 || ::chmod(at("locked").c_str(), 0500) != 0) return 1;
    EXPECT_EQ(v3DirDelete(at("locked/inner").c_str()), kV3DirFailed);
    EXPECT_EQ(create(at("locked/new")), kV3DirCreateFailed);
    // Taking away read permission as well makes the open fail, with a code distinct from that of a
    // missing directory.
    if (::chmod(at("locked").c_str(), 0) != 0) return 2;
    EXPECT_EQ(open(at("locked"), kV3DirRead), kV3DirFailed);
    return 0;
  };
  const int result = vlt_test::runUnprivileged(refused);
  if (result == vlt_test::kPrivilegesKept) GTEST_SKIP() << "root cannot be given up here";
  EXPECT_EQ(result, 0);
}

TEST_F(Directories, ExistenceTestNeverOpensTheRecord) {
  EXPECT_EQ(open(dir_.path(), kV3DirExists), 0);
  EXPECT_EQ(record_.state, 0u);
  // Unlike creation, the existence test fills in the path although the record stays closed.
  EXPECT_EQ(std::string(record_.path), dir_.path());
  EXPECT_EQ(open(at("missing"), kV3DirExists), kV3DirMissing);
  writeFile(at("file"), "x");
  EXPECT_EQ(open(at("file"), kV3DirExists), kV3DirFailed);
  EXPECT_EQ(record_.state, 0u);
}

TEST_F(Directories, OpenRefusals) {
  // No flag, joined low bits such as 3 = 1 | 2, and the higher bits 8 and 16 are all refused;
  // operations cannot be combined.
  for (const std::uint32_t flags : {0u, 3u, 5u, 6u, 7u, 8u, 16u}) {
    EXPECT_EQ(open(dir_.path(), flags), kV3DirBadFlags) << flags;
  }
  // A null record shares its code with a missing directory.
  EXPECT_EQ(v3DirOpen(nullptr, dir_.path().c_str(), kV3DirRead), kV3DirMissing);
  EXPECT_EQ(open(std::string(256, 'a'), kV3DirRead), kV3DirBadPath);
  EXPECT_EQ(v3DirOpen(&record_, nullptr, kV3DirCreate), kV3DirBadPath);
  EXPECT_EQ(open(at("missing"), kV3DirRead), kV3DirMissing);
  EXPECT_EQ(record_.state, 0u);
  ASSERT_EQ(open(dir_.path(), kV3DirRead), 0);
  EXPECT_EQ(open(dir_.path(), kV3DirRead), kV3DirOpenState);
  EXPECT_EQ(open(at("new"), kV3DirCreate), kV3DirOpenState);
  EXPECT_EQ(record_.state, 1u);
}

TEST_F(Directories, ReadsNamesInBatches) {
  // The two dot entries are returned like other names, so 18 files give 20 names.
  std::set<std::string> expected = {".", ".."};
  for (int i = 0; i < 18; ++i) {
    const std::string name = "entry" + std::to_string(i);
    writeFile(at(name), "x");
    expected.insert(name);
  }
  ASSERT_EQ(open(dir_.path(), kV3DirRead), 0);
  EXPECT_EQ(record_.entries_read, 0u);
  v3DirName names[16];
  std::set<std::string> seen;
  // The end code arrives together with the last names: 16 of 20 fill the first batch, the second
  // returns 4 and the end code, the third 0 and the end code. A caller must use the count before
  // stopping.
  const struct {
    int result;
    std::uint64_t count;
  } calls[] = {{0, 16}, {kV3DirAtEnd, 4}, {kV3DirAtEnd, 0}};
  for (const auto& call : calls) {
    std::uint64_t count = 99;
    EXPECT_EQ(v3DirRead(names, &count, 16, &record_), call.result);
    // Must stop the test on a mismatch, because the loop below indexes the 16-element array with
    // this count.
    ASSERT_EQ(count, call.count);
    for (std::uint64_t i = 0; i < count; ++i) seen.insert(names[i]);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(record_.entries_read, 20u);
}

TEST_F(Directories, ReadRefusalsAndMaximumZero) {
  v3DirName names[1];
  std::uint64_t count = 99;
  EXPECT_EQ(v3DirRead(names, &count, 1, &record_), kV3DirOpenState);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(v3DirRead(names, &count, 1, nullptr), kV3DirMissing);
  EXPECT_EQ(v3DirClose(&record_), kV3DirOpenState);
  EXPECT_EQ(v3DirClose(nullptr), kV3DirMissing);
  ASSERT_EQ(open(dir_.path(), kV3DirRead), 0);
  count = 99;
  // A maximum of zero succeeds, consumes no entry and does not report the end.
  EXPECT_EQ(v3DirRead(names, &count, 0, &record_), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(record_.entries_read, 0u);
}

TEST_F(Directories, ClosedRecordCanBeReused) {
  ASSERT_EQ(open(dir_.path(), kV3DirRead), 0);
  v3DirName names[4];
  std::uint64_t count = 0;
  EXPECT_EQ(v3DirRead(names, &count, 4, &record_), kV3DirAtEnd);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(v3DirClose(&record_), 0);
  EXPECT_EQ(record_.state, 0u);
  ASSERT_EQ(open(dir_.path(), kV3DirRead), 0);
  EXPECT_EQ(record_.entries_read, 0u);
  // Reopening starts again from the first entry. One of the two dot entries is still unread, so
  // the end is not reported.
  EXPECT_EQ(v3DirRead(names, &count, 1, &record_), 0);
  EXPECT_EQ(count, 1u);
}

class WorkDir : public Directories {
 protected:
  void SetUp() override {
    Directories::SetUp();
    previous_ = std::filesystem::current_path();
  }
  void TearDown() override {
    // The error_code form keeps a failed return to the old directory from throwing during
    // teardown.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    Directories::TearDown();
  }
  static std::string current() {
    char buffer[kV3PathSize];
    EXPECT_EQ(v3WorkDirGet(buffer), 0);
    return buffer;
  }

  std::filesystem::path previous_;
};

TEST_F(WorkDir, SetAndGet) {
  EXPECT_EQ(current(), std::filesystem::current_path().string());
  ASSERT_EQ(create(at("ab")), 0);
  ASSERT_EQ(v3WorkDirSet(at("a|b").c_str()), 0);
  // The path is made canonical because the system reports the working directory with links
  // resolved, while the temporary path may run through one.
  EXPECT_EQ(current(), std::filesystem::canonical(at("ab")).string());
}

TEST_F(WorkDir, MissingDirectoryLeavesTheWorkingDirectory) {
  ASSERT_EQ(v3WorkDirSet(dir_.path().c_str()), 0);
  const std::string before = current();
  EXPECT_EQ(v3WorkDirSet(at("missing").c_str()), kV3DirMissing);
  EXPECT_EQ(current(), before);
  writeFile(at("file"), "x");
  EXPECT_EQ(v3WorkDirSet(at("file").c_str()), kV3DirFailed);
  EXPECT_EQ(current(), before);
}

TEST_F(WorkDir, Refusals) {
  EXPECT_EQ(v3WorkDirGet(nullptr), kV3DirNullArgument);
  EXPECT_EQ(v3WorkDirSet(nullptr), kV3DirNullArgument);
  EXPECT_EQ(v3WorkDirSet(std::string(256, 'a').c_str()), kV3DirBadPath);
}

TEST_F(WorkDir, RemovedWorkingDirectoryStillAnswers) {
  ASSERT_EQ(create(at("doomed")), 0);
  ASSERT_EQ(v3WorkDirSet(at("doomed").c_str()), 0);
  // The directory loses its name while the process is still in it. The query still succeeds but
  // gives an empty string, so a result of 0 does not promise a usable path.
  ASSERT_EQ(::rmdir(at("doomed").c_str()), 0);
  char buffer[kV3PathSize];
  EXPECT_EQ(v3WorkDirGet(buffer), 0);
  EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
