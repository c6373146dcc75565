/*
 * Checks v3FileRename on real files in a temporary directory: a success moves the source over an
 * existing target, and each refused call leaves the target's text as the first move left it.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/file_operations.h"
#include "tests/support/test_files.h"

namespace {

using vlt_test::exists;
using vlt_test::readFile;
using vlt_test::TempDir;
using vlt_test::writeFile;

TEST(FileRename, ReplacesTheTargetWholeAndRefusesWhatItCannotDo) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string from = dir / "state.new";
  const std::string to = dir / "state";
  writeFile(to, "old, longer content");
  writeFile(from, "new");
  EXPECT_EQ(v3FileRename(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(readFile(to), "new");
  EXPECT_FALSE(exists(from));

  EXPECT_EQ(v3FileRename(from.c_str(), to.c_str()), kV3FileFailed);  // nothing left to move
  EXPECT_EQ(readFile(to), "new");
  EXPECT_EQ(v3FileRename(nullptr, to.c_str()), kV3FileBadPath);
  // The target name is 256 characters long and is refused as a bad path.
  EXPECT_EQ(v3FileRename(to.c_str(), std::string(256, 'a').c_str()), kV3FileBadPath);
  EXPECT_EQ(readFile(to), "new");
}

}  // namespace
