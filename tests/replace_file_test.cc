// SPDX-License-Identifier: MIT
#include "io/replace_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#else
#include "port/windows_prologue.h"
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(fs::path const& dir) {
  std::vector<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool write(ReplacingFile& file, std::string const& bytes) {
  return file.file().write(bytes.data(), bytes.size()).ok();
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(name(), "old"); }
  fs::path name() const { return dir_ / "data"; }

  TempDir dir_;
};

TEST_F(ReplacingFileTest, NewFileBesideTakesTheNameAtCommit) {
  ReplacingFile file;
  ASSERT_TRUE(file.open(name().string().c_str()).ok());
  ASSERT_TRUE(write(file, "new"));
  std::vector<std::string> const names = namesIn(dir_.path());
  ASSERT_EQ(names.size(), 2u);
  std::string const made = names[0] == "data" ? names[1] : names[0];
  EXPECT_EQ(made.size(), std::string(".acesso-").size() + 8);
  EXPECT_EQ(made.rfind(".acesso-", 0), 0u);
  EXPECT_EQ(readFile(name()), "old");
  EXPECT_TRUE(file.commit().ok());
  EXPECT_EQ(readFile(name()), "new");
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
}

TEST_F(ReplacingFileTest, AbandonedFileLeavesTheOldOne) {
  struct Case {
    char const* what;
    bool abandon;  // else the object just goes
  } const cases[] = {{"abandon", true}, {"destroyed", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReplacingFile file;
      ASSERT_TRUE(file.open(name().string().c_str()).ok());
      ASSERT_TRUE(write(file, "new"));
      if (c.abandon) file.abandon();
    }
    EXPECT_EQ(readFile(name()), "old");
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
  }
}

// The rename fails when a directory has taken the name meanwhile: the new
// file goes, and what holds the name stays.
TEST_F(ReplacingFileTest, FailedRenameRemovesTheNewFile) {
  ReplacingFile file;
  ASSERT_TRUE(file.open(name().string().c_str()).ok());
  ASSERT_TRUE(write(file, "new"));
  fs::remove(name());
  fs::create_directory(name());
  writeFile(name() / "inside", "kept");
  Status const committed = file.commit();
  EXPECT_FALSE(committed.ok());
  EXPECT_NE(committed.code(), 0);
  EXPECT_EQ(committed.file(), name().string());
  EXPECT_EQ(readFile(name() / "inside"), "kept");
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
}

// Each step of the replacement failing as the system would have it fail:
// a failure before the rename leaves the old file whole and nothing beside
// it; a directory that makes no new file has the old one written in place.
TEST_F(ReplacingFileTest, FailedStepKeepsTheOldFileOrWritesInPlace) {
  using Call = FaultFileSystem::Call;
  struct Fault {
    Call call;
    int nth;
    bool onward;
    int error;
  };
  struct Case {
    char const* what;
    std::vector<Fault> faults;
    int open_error;    // 0: the open succeeds
    int commit_error;  // 0: the commit succeeds
    char const* data;  // what the name holds in the end
  } const cases[] = {
      {"creation refused, no room",
       {{Call::kCreate, 1, false, ENOSPC}},
       ENOSPC,
       0,
       "old"},
#ifndef _WIN32
      // Windows tells a read-only directory by EACCES alone.
      {"creation refused, read-only directory",
       {{Call::kCreate, 1, false, EROFS}},
       0,
       0,
       "new"},
#endif
      {"creation refused, no permission",
       {{Call::kCreate, 1, false, EACCES}},
       0,
       0,
       "new"},
      {"creation refused, name too long",
       {{Call::kCreate, 1, false, ENAMETOOLONG}},
       0,
       0,
       "new"},
      {"two new names taken already",
       {{Call::kCreate, 1, false, EEXIST}, {Call::kCreate, 2, false, EEXIST}},
       0,
       0,
       "new"},
      {"every new name taken",
       {{Call::kCreate, 1, true, EEXIST}},
       EEXIST,
       0,
       "old"},
      // The new file would not be what the old one is: it goes.
      {"the old file's attributes not carried",
       {{Call::kAttribute, 1, true, EIO}},
       EIO,
       0,
       "old"},
      {"close fails", {{Call::kClose, 1, false, EIO}}, 0, EIO, "old"},
      {"rename fails", {{Call::kRename, 1, false, EXDEV}}, 0, EXDEV, "old"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(name(), "old");
    FaultFileSystem faults;
    for (Fault const& f : c.faults) {
      if (f.onward) {
        faults.failFrom(f.call, f.nth, f.error);
      } else {
        faults.failCall(f.call, f.nth, f.error);
      }
    }
    ReplacingFile file(faults);
    Status const opened = file.open(name().string().c_str());
    EXPECT_EQ(opened.code(), c.open_error);
    if (opened.ok()) {
      ASSERT_TRUE(write(file, "new"));
      Status const committed = file.commit();
      EXPECT_EQ(committed.code(), c.commit_error);
      if (!committed.ok()) {
        EXPECT_EQ(committed.file(), name().string());
      }
    } else {
      EXPECT_EQ(opened.file(), name().string());
    }
    EXPECT_EQ(readFile(name()), c.data);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
  }
}

// A new file that the system refuses to remove, after a failed rename or
// an abandon, is named with its size, for the user to remove; the old file
// stays whole.
TEST_F(ReplacingFileTest, NewFileThatCannotBeRemovedIsNamedWithItsSize) {
  using Call = FaultFileSystem::Call;
  struct Case {
    char const* what;
    bool rename_fails;  // else the file is abandoned
    std::string bytes;
    char const* size;
  } const cases[] = {
      {"rename refused", true, "new", "of 3 bytes"},
      {"abandoned", false, "n", "of 1 byte"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(name(), "old");
    FaultFileSystem faults;
    faults.failCall(Call::kRemoveWithin, 1, EPERM);
    if (c.rename_fails) faults.failCall(Call::kRename, 1, EXDEV);
    ReplacingFile file(faults);
    ASSERT_TRUE(file.open(name().string().c_str()).ok());
    ASSERT_TRUE(write(file, c.bytes));
    if (c.rename_fails) {
      EXPECT_EQ(file.commit().code(), EXDEV);
    } else {
      file.abandon();
    }
    EXPECT_EQ(readFile(name()), "old");
    std::vector<std::string> names = namesIn(dir_.path());
    ASSERT_EQ(names.size(), 2u);
    std::string const stray = names[0] == "data" ? names[1] : names[0];
    Status const& left = file.strayLeft();
    EXPECT_EQ(left.code(), EPERM);
    EXPECT_EQ(left.file(), name().string());
    EXPECT_EQ(left.what(), "the new file " + stray + " beside it, " + c.size +
                               ", could not be removed; remove it yourself");
    EXPECT_EQ(readFile(dir_ / stray), c.bytes);
    fs::remove(dir_ / stray);
  }
}

// A path of more than 260 characters, the short form's limit on Windows,
// is probed, made beside and renamed over like any other: the old file is
// never written in place, and stays whole until the commit.
TEST_F(ReplacingFileTest,
       PathLongerThanTheShortFormIsReplacedByANewFileBeside) {
  fs::path const deep = dir_ / std::string(120, 'd') / std::string(120, 'e');
#ifdef _WIN32
  // The test's own calls take the long form too.
  fs::path const made(L"\\\\?\\" +
                      fs::absolute(deep).make_preferred().wstring());
#else
  fs::path const made = deep;
#endif
  fs::create_directories(made);
  // The runtime's directory listing takes no long form: the system's does.
  auto const names = [&made] {
#ifdef _WIN32
    std::vector<std::string> all;
    WIN32_FIND_DATAW found;
    HANDLE const find =
        FindFirstFileW((made.wstring() + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return all;
    do {
      std::wstring const name(found.cFileName);
      if (name != L"." && name != L"..") all.push_back(fs::path(name).string());
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return all;
#else
    return namesIn(made);
#endif
  };
  std::string const name = (deep / "data").string();
  ASSERT_GT(fs::absolute(name).string().size(), 260u);
  writeFile(made / "data", "old");
  ReplacingFile file;
  ASSERT_TRUE(file.open(name.c_str()).ok());
  ASSERT_TRUE(write(file, "new"));
  EXPECT_EQ(readFile(made / "data"), "old");
  EXPECT_EQ(names().size(), 2u);
  EXPECT_TRUE(file.commit().ok());
  EXPECT_EQ(readFile(made / "data"), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"data"});
}

TEST_F(ReplacingFileTest, MissingNameIsMadeAndMissingDirectoryFails) {
  fs::path const missing = dir_ / "new";
  ReplacingFile made;
  ASSERT_TRUE(made.open(missing.string().c_str()).ok());
  ASSERT_TRUE(write(made, "bytes"));
  EXPECT_TRUE(made.commit().ok());
  EXPECT_EQ(readFile(missing), "bytes");

  ReplacingFile failed;
  std::string const no_such = (dir_ / "no/such").string();
  Status const opened = failed.open(no_such.c_str());
  EXPECT_EQ(opened.code(), ENOENT);
  EXPECT_EQ(opened.file(), no_such);
}

#ifndef _WIN32
// A name as long as a directory entry may be still gets a new file beside
// it: the new file's name does not grow with it. (Windows' paths end at 260
// characters, the directory's included.)
TEST_F(ReplacingFileTest, LongestNameIsReplacedByANewFileBeside) {
  fs::path const longest = dir_ / std::string(255, 'n');
  writeFile(longest, "old");
  ReplacingFile file;
  ASSERT_TRUE(file.open(longest.string().c_str()).ok());
  ASSERT_TRUE(write(file, "new"));
  EXPECT_EQ(readFile(longest), "old");
  EXPECT_EQ(namesIn(dir_.path()).size(), 3u);
  EXPECT_TRUE(file.commit().ok());
  EXPECT_EQ(readFile(longest), "new");
  EXPECT_EQ(namesIn(dir_.path()).size(), 2u);
}

// What the commit put in place is read through the file that it hands
// over, though another file has taken the name since.
TEST_F(ReplacingFileTest, CommittedFileReadsWhatWasPutInPlace) {
  ReplacingFile file;
  ASSERT_TRUE(file.open(name().string().c_str()).ok());
  ASSERT_TRUE(write(file, "new"));
  std::unique_ptr<ReadableFile> committed;
  ASSERT_TRUE(file.commit(&committed).ok());
  ASSERT_NE(committed, nullptr);
  EXPECT_EQ(committed->name(), name().string());
  writeFile(dir_ / "other", "other");
  fs::rename(dir_ / "other", name());
  char bytes[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(committed->readAt(0, bytes, sizeof bytes, &got).ok());
  EXPECT_EQ(std::string(bytes, got), "new");
}
#endif

#ifdef __linux__
// What the old file is when the new one is put in place is what the new one
// gets: a chmod, an extended attribute or an access list set or taken away
// while the new file is written is carried, and a change that cannot be
// carried fails the commit with the old file kept whole.
TEST_F(ReplacingFileTest, OldFileChangedMeanwhileIsWhatTheNewOneGets) {
  using Call = FaultFileSystem::Call;
  std::string const path = name().string();
  auto const has = [&](char const* attribute) {
    return getxattr(path.c_str(), attribute, nullptr, 0) >= 0;
  };
  struct Case {
    char const* what;
    char const* before;    // a shell command run on the old file before open
    char const* during;    // the same, between the open and the commit
    bool fail_attributes;  // every attribute call fails after the open
    unsigned mode;         // the name's permission bits in the end
    bool note;             // the name holds user.note in the end
    bool access_list;      // the name holds an access list in the end
    int commit_error;
    char const* data;
  } const cases[] = {
      {"chmod 600", "chmod 644", "chmod 600", false, 0600, false, false, 0,
       "new"},
      {"chmod 660", "chmod 600", "chmod 660", false, 0660, false, false, 0,
       "new"},
      {"attribute set", "chmod 644", "setfattr -n user.note -v set", false,
       0644, true, false, 0, "new"},
      {"attribute taken away", "setfattr -n user.note -v set",
       "setfattr -x user.note", false, 0644, false, false, 0, "new"},
      {"access list set", "chmod 644", "setfacl -m u:65533:r", false, 0644,
       false, true, 0, "new"},
      {"access list taken away", "setfacl -m u:65533:r", "setfacl -b", false,
       0644, false, false, 0, "new"},
      {"attribute that cannot be carried", "chmod 644",
       "setfattr -n user.note -v set", true, 0644, true, false, EIO, "old"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(name(), "old");
    fs::permissions(name(), fs::perms(0644));
    auto const run = [&](char const* command) {
      std::string const line =
          std::string(command) + " '" + path + "' 2>/dev/null";
      return std::system(line.c_str()) == 0;
    };
    if (!run(c.before)) {
      std::printf("skipped: '%s' is refused here\n", c.before);
      continue;
    }
    FaultFileSystem faults;
    ReplacingFile file(faults);
    ASSERT_TRUE(file.open(path.c_str()).ok());
    ASSERT_TRUE(write(file, "new"));
    if (!run(c.during)) {
      std::printf("skipped: '%s' is refused here\n", c.during);
      file.abandon();
      continue;
    }
    if (c.fail_attributes) faults.failFrom(Call::kAttribute, 1, EIO);
    Status const committed = file.commit();
    EXPECT_EQ(committed.code(), c.commit_error);
    EXPECT_EQ(readFile(name()), c.data);
    EXPECT_EQ(static_cast<unsigned>(fs::status(name()).permissions()) & 0777u,
              c.mode);
    EXPECT_EQ(has("user.note"), c.note);
    EXPECT_EQ(has("system.posix_acl_access"), c.access_list);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"data"});
    (void)run("setfacl -b");
    (void)run("setfattr -x user.note");
  }
}
#endif

}  // namespace

}  // namespace acesso
