// SPDX-License-Identifier: MIT
// The replacement's rules, run on a made-up tree of names: owners, sticky
// directories and links that a test run by any user, on any system, could
// not make on disk.
#include "io/replacement_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>

#include "fault_file_system.h"

namespace acesso {

namespace {

constexpr long long kUser = 1000;
constexpr long long kThird = 1002;
constexpr long long kOther = 1003;
constexpr long long kRoot = 0;

// A tree of names that describe and readLink answer from; every other call
// goes to the system.
class NamesFileSystem : public FaultFileSystem {
 public:
  // A file, directory or FIFO at path (no trailing '/'), owned by owner.
  void add(std::string const& path, FileKind kind, unsigned mode,
           long long owner) {
    Entry& entry = entries_[path];
    entry.status.kind = kind;
    entry.status.mode = mode;
    entry.status.owner = owner;
    entry.status.group = owner;
    entry.status.identity = {true, 1, ++nodes_};
  }
  // A symbolic link at path whose text is text.
  void link(std::string const& path, std::string const& text, long long owner) {
    add(path, FileKind::kOther, 0777, owner);
    entries_[path].status.link = true;
    entries_[path].text = text;
  }
  void setUser(long long user) { user_ = user; }

  Status describe(char const* path, bool follow_links,
                  FileStatus* status) override {
    std::string name = trimmed(path);
    for (int links = 0; links < 40; ++links) {
      auto const found = entries_.find(name);
      if (found == entries_.end()) return Status::Error(ENOENT, path);
      if (!follow_links || !found->second.status.link) {
        *status = found->second.status;
        return Status();
      }
      std::string const& text = found->second.text;
      name = trimmed(text[0] == '/' ? text : directoryOf(name) + text);
    }
    return Status::Error(ELOOP, path);
  }
  Status readLink(char const* path, std::string* text) override {
    auto const found = entries_.find(trimmed(path));
    if (found == entries_.end() || !found->second.status.link) {
      return Status::Error(EINVAL, path);
    }
    *text = found->second.text;
    return Status();
  }
  long long user() override { return user_; }

 private:
  struct Entry {
    FileStatus status;
    std::string text;
  };
  static std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.empty() ? "." : path;
  }

  std::map<std::string, Entry> entries_;
  std::uint64_t nodes_ = 0;
  long long user_ = kUser;
};

// /home is the user's own directory, /srv root's, /tmp a shared one of
// root's (sticky, world-writable), /drop another user's, sticky but not
// world-writable.
class ReplacementRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_.add(".", FileKind::kDirectory, 0755, kUser);
    names_.add("/home", FileKind::kDirectory, 0755, kUser);
    names_.add("/tmp", FileKind::kDirectory, 01777, kRoot);
    names_.add("/srv", FileKind::kDirectory, 0755, kRoot);
    names_.add("/drop", FileKind::kDirectory, 01775, kOther);
  }

  NamesFileSystem names_;
};

TEST_F(ReplacementRulesTest, TargetIsWhatTheLinksEndAt) {
  names_.add("/home/data", FileKind::kRegular, 0640, kUser);
  names_.add("/home/fifo", FileKind::kFifo, 0600, kUser);
  names_.link("/home/to-data", "data", kUser);
  names_.link("/home/far", "/tmp/data", kUser);
  names_.add("/tmp/data", FileKind::kRegular, 0604, kUser);
  names_.link("/home/dangling", "gone/new", kUser);
  names_.add("/home/gone", FileKind::kDirectory, 0755, kUser);
  names_.link("/home/loop", "loop", kUser);
  struct Case {
    char const* name;
    ReplaceTarget::Kind kind;
    char const* path;
    char const* directory;
    char const* base;
    unsigned mode;
  } const cases[] = {
      {"/home/data", ReplaceTarget::kRegular, "/home/data", "/home/", "data",
       0640},
      {"/home/to-data", ReplaceTarget::kRegular, "/home/data", "/home/", "data",
       0640},
      {"/home/far", ReplaceTarget::kRegular, "/tmp/data", "/tmp/", "data",
       0604},
      {"/home/new", ReplaceTarget::kMissing, "/home/new", "/home/", "new", 0},
      {"/home/dangling", ReplaceTarget::kMissing, "/home/gone/new",
       "/home/gone/", "new", 0},
      {"new", ReplaceTarget::kMissing, "new", "", "new", 0},
      {"/home/fifo", ReplaceTarget::kInPlace, "/home/fifo", "", "", 0},
      {"/home/loop", ReplaceTarget::kInPlace, "/home/loop", "", "", 0},
      // A name that ends in a separator names no file to make.
      {"/home/new/", ReplaceTarget::kInPlace, "/home/new/", "", "", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceTarget const target = findReplaceTarget(names_, c.name);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.name, c.name);
    EXPECT_EQ(target.path, c.path);
    if (c.kind == ReplaceTarget::kInPlace) continue;
    EXPECT_EQ(target.directory, c.directory);
    EXPECT_EQ(target.base, c.base);
    EXPECT_EQ(target.mode, c.mode);
    EXPECT_EQ(target.owner, c.kind == ReplaceTarget::kRegular ? kUser : -1);
  }
}

// A link that the system makes up for an open file (/dev/fd/N) may name a
// file that is no longer the one that the name opens: such a name is
// written in place, by its own name.
TEST_F(ReplacementRulesTest, LinkThatNamesAnotherFileIsWrittenInPlace) {
  names_.add("/home/data", FileKind::kRegular, 0600, kUser);
  names_.link("/home/fd", "data", kUser);
  // The name opens a file other than the one its text names.
  class OtherFile final : public NamesFileSystem {
   public:
    Status describe(char const* path, bool follow_links,
                    FileStatus* status) override {
      Status const described =
          NamesFileSystem::describe(path, follow_links, status);
      if (follow_links) status->identity.node += 100;
      return described;
    }
  } other;
  other.add(".", FileKind::kDirectory, 0755, kUser);
  other.add("/home", FileKind::kDirectory, 0755, kUser);
  other.add("/home/data", FileKind::kRegular, 0600, kUser);
  other.link("/home/fd", "data", kUser);
  ReplaceTarget const target = findReplaceTarget(other, "/home/fd");
  EXPECT_EQ(target.kind, ReplaceTarget::kInPlace);
  EXPECT_EQ(target.path, "/home/fd");
  EXPECT_EQ(findReplaceTarget(names_, "/home/fd").kind,
            ReplaceTarget::kRegular);
}

TEST_F(ReplacementRulesTest, PlantedFilesAndLinksInASharedDirectoryAreRefused) {
  names_.add("/tmp/mine", FileKind::kRegular, 0600, kUser);
  names_.add("/tmp/roots", FileKind::kRegular, 0644, kRoot);
  names_.add("/tmp/third", FileKind::kRegular, 0666, kThird);
  names_.add("/home/third", FileKind::kRegular, 0666, kThird);
  names_.add("/drop/third", FileKind::kRegular, 0666, kThird);
  names_.add("/home/data", FileKind::kRegular, 0600, kUser);
  names_.link("/tmp/third-link", "/home/data", kThird);
  names_.link("/tmp/my-link", "/home/data", kUser);
  names_.link("/home/hop", "/tmp/third-link", kUser);
  struct Case {
    char const* name;
    char const* what;  // the refusal's what(), or null for none
  } const cases[] = {
      {"/tmp/mine", nullptr},
      {"/tmp/roots", nullptr},  // the directory's owner's
      {"/tmp/third",
       "another user's file in a world-writable sticky directory"},
      {"/tmp/new", nullptr},
      {"/home/third", nullptr},  // not a shared directory
      {"/drop/third", nullptr},  // sticky, but not writable by all
      {"/tmp/third-link",
       "another user's link in a world-writable sticky directory"},
      {"/home/hop", "another user's link in a world-writable sticky directory"},
      {"/tmp/my-link", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Status const checked =
        checkNotPlanted(names_, findReplaceTarget(names_, c.name));
    if (c.what == nullptr) {
      EXPECT_TRUE(checked.ok()) << checked.what();
      continue;
    }
    EXPECT_EQ(checked.code(), EACCES);
    EXPECT_EQ(checked.file(), c.name);
    EXPECT_EQ(checked.what(), c.what);
  }
  // Root is no exception: a planted file would fool it most.
  names_.setUser(kRoot);
  EXPECT_EQ(
      checkNotPlanted(names_, findReplaceTarget(names_, "/tmp/third")).code(),
      EACCES);
}

TEST_F(ReplacementRulesTest,
       StickyDirectoryRefusesTheRenameOverAnotherUsersFile) {
  names_.add("/drop/third", FileKind::kRegular, 0666, kThird);
  names_.add("/drop/mine", FileKind::kRegular, 0600, kUser);
  names_.add("/srv/third", FileKind::kRegular, 0666, kThird);
  struct Case {
    char const* name;
    long long user;
    bool refused;
  } const cases[] = {
      {"/drop/third", kUser, true},
      {"/drop/mine", kUser, false},
      {"/drop/third", kRoot, false},  // root renames anything
      {"/drop/third", kThird, false},
      {"/drop/third", kOther, false},  // the directory's owner
      {"/srv/third", kUser, false},    // not sticky
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(c.user));
    names_.setUser(c.user);
    EXPECT_EQ(renameRefused(names_, findReplaceTarget(names_, c.name)),
              c.refused);
  }
}

TEST(ReplacementRulesErrorsTest, OnlyARefusalToCreateIsWrittenInPlace) {
  struct Case {
    Status status;
    bool no_create;
  } const cases[] = {
      {Status::Error(EACCES, "d"), true},  {Status::Error(EPERM, "d"), true},
      {Status::Error(EROFS, "d"), true},   {Status::Error(ENOSPC, "d"), false},
      {Status::Error(EEXIST, "d"), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.status.code());
    EXPECT_EQ(isNoCreateError(c.status), c.no_create);
  }
}

}  // namespace

}  // namespace acesso
