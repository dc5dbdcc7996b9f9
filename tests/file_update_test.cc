// SPDX-License-Identifier: MIT
#include "port/file_update.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_files.h"

namespace acesso {
namespace {

// Two opens of one file, as two runs hold it: which ways of holding it may
// stand together. The locks belong to the open, so one process shows what
// two would.
TEST(FileUpdateTest, LocksOfTwoOpensConflictAsTheirWaysSay) {
  struct Case {
    LockMode held;
    LockMode asked;
    bool taken;
  } const cases[] = {
      {LockMode::kRead, LockMode::kRead, true},
      {LockMode::kRead, LockMode::kChange, false},
      {LockMode::kRead, LockMode::kReplace, true},
      {LockMode::kChange, LockMode::kRead, false},
      {LockMode::kChange, LockMode::kChange, false},
      {LockMode::kChange, LockMode::kReplace, false},
      {LockMode::kReplace, LockMode::kRead, true},
      {LockMode::kReplace, LockMode::kChange, false},
      {LockMode::kReplace, LockMode::kReplace, false},
  };
  TempDir dir;
  std::string const path = (dir / "data.dsk").string();
  writeFile(path, std::string(268, 'x'));
  FileUpdates& updates = FileUpdates::system();
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.held) << " then "
                                    << static_cast<int>(c.asked));
    std::unique_ptr<LockedFile> first;
    std::unique_ptr<LockedFile> second;
    ASSERT_TRUE(updates.openLocked(path.c_str(), path, true, &first).ok());
    ASSERT_TRUE(updates.openLocked(path.c_str(), path, true, &second).ok());
    ASSERT_TRUE(first->lock(c.held).ok());
    bool taken = false;
    ASSERT_TRUE(second->tryLock(c.asked, &taken).ok());
    EXPECT_EQ(taken, c.taken);
    // Once the first lets go, the second always gets its way.
    first.reset();
    if (!taken) {
      ASSERT_TRUE(second->tryLock(c.asked, &taken).ok());
      EXPECT_TRUE(taken);
    }
  }
}

TEST(FileUpdateTest, ReadsWritesCutsAndSyncsInPlace) {
  TempDir dir;
  std::string const path = (dir / "data.dsk").string();
  writeFile(path, "abcdef");
  std::unique_ptr<LockedFile> file;
  ASSERT_TRUE(
      FileUpdates::system().openLocked(path.c_str(), path, true, &file).ok());
  ASSERT_TRUE(file->writeAt(2, "XY", 2).ok());
  ASSERT_TRUE(file->writeAt(8, "Z", 1).ok());
  ASSERT_TRUE(file->sync().ok());
  char got[16] = {};
  std::size_t n = 0;
  ASSERT_TRUE(file->readAt(0, got, sizeof got, &n).ok());
  EXPECT_EQ(std::string(got, n), std::string("abXYef\0\0Z", 9));
  ASSERT_TRUE(file->truncate(4).ok());
  std::uint64_t size = 0;
  ASSERT_TRUE(file->size(&size).ok());
  EXPECT_EQ(size, 4u);
  file.reset();
  EXPECT_EQ(readFile(path), "abXY");
  // A name that leads to no file, or to a directory, is no file to lock.
  EXPECT_FALSE(
      FileUpdates::system()
          .openLocked((dir / "none").string().c_str(), "none", false, &file)
          .ok());
  EXPECT_FALSE(FileUpdates::system()
                   .openLocked(dir.path().string().c_str(), "dir", false, &file)
                   .ok());
}

}  // namespace
}  // namespace acesso
