// SPDX-License-Identifier: MIT
// The extended attributes of a data file that the load replaces, run in
// temporary trees on Linux: the new file carries the old one's, access lists
// included, and the access list that its directory would give it is taken
// away where the old file has none; where one cannot be carried, the run
// fails before the rename and the old file stays, whole, with all of them.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"
#endif

namespace acesso {

#ifdef __linux__
namespace {

namespace fs = std::filesystem;

constexpr char kQueries[] = "1 1 3 2\n";
constexpr char kOldData[] = "the old data file, which is not a bucket image";

// The user that owns the old files and a group that owns them; the access
// lists name user 65533 and group 65532. None of them is root, none needs
// an entry in the system's lists.
constexpr int kOwner = 65534;
constexpr int kGroup = 65532;

std::string students(int count) {
  std::string all;
  for (int n = 1; n <= count; ++n) {
    all += recordLine(std::to_string(2000000 + n), "Aluno " + std::to_string(n),
                      "Rua " + std::to_string(n), '1') +
           "\n";
  }
  return all;
}

// Every extended attribute of the file at path that a test can read, by
// name, with its value.
std::map<std::string, std::string> attributesOf(fs::path const& path) {
  std::map<std::string, std::string> all;
  std::vector<char> names(65536);
  ssize_t const listed = listxattr(path.c_str(), names.data(), names.size());
  if (listed < 0) {
    if (errno == ENOTSUP) return all;
    throw std::runtime_error("listxattr " + path.string());
  }
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    std::string const name(names.data() + at);
    at += name.size() + 1;
    std::vector<char> value(65536);
    ssize_t const size =
        getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) throw std::runtime_error("getxattr " + name);
    all[name].assign(value.data(), static_cast<std::size_t>(size));
  }
  return all;
}

// Runs a command of the acl or attr package on path; false when it fails,
// as it does where the file system takes no such attribute.
bool tool(std::string const& command, fs::path const& path) {
  std::string const line = command + " '" + path.string() + "' 2>/dev/null";
  return std::system(line.c_str()) == 0;
}

struct Mode {
  unsigned owner;
  unsigned group;
  unsigned bits;
};

Mode modeOf(fs::path const& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("stat");
  return {static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
          static_cast<unsigned>(st.st_mode & 07777)};
}

void giveTo(fs::path const& path, int owner, int group, unsigned bits) {
  if (chown(path.c_str(), static_cast<uid_t>(owner),
            static_cast<gid_t>(group)) != 0 ||
      chmod(path.c_str(), static_cast<mode_t>(bits)) != 0) {
    throw std::runtime_error("cannot give away " + path.string());
  }
}

class DataFileAttributesTest : public ProgramTree {
 protected:
  void SetUp() override {
    ProgramTree::SetUp();
    if (geteuid() != 0) {
      GTEST_SKIP() << "only root gives files to other users and sets "
                      "security attributes";
    }
    // A file system without access lists cannot show what is carried.
    fs::path const probe = root_ / "probe";
    writeFile(probe, "");
    bool const takes = tool("setfacl -m u:65533:r", probe) &&
                       tool("setfattr -n user.probe -v 1", probe);
    fs::remove(probe);
    if (!takes) {
      GTEST_SKIP() << "no setfacl and setfattr, or a file system without "
                      "access lists and user attributes, here";
    }
    fs::permissions(root_.path(), fs::perms(0777));
    writeFile(student_file(), students(7));
    writeFile(query_file(), kQueries);
    // What a run gives with no old file and nothing around it.
    reference_ = runProgram(work());
    ASSERT_EQ(reference_.status, 0) << reference_.err;
    reference_data_ = readFile(data_file());
    fs::remove(data_file());
  }

  RunResult reference_;
  std::string reference_data_;
};

// The old file's owner, group, bits and attributes, access list included,
// are the new file's, whoever runs the load; a list that the directory
// gives new files is not the new file's when the old one had none. With an
// access list the group bits are its mask: group kGroup may not read
// either file, user 65533 may read both.
TEST_F(DataFileAttributesTest, AttributesAndAccessListsAreCarried) {
  struct Case {
    char const* what;
    char const* file_list;       // setfacl's arguments for the old file
    char const* directory_list;  // for the directory's default list
    bool note;                   // a user.note on the old file
    bool as_owner;               // run as kOwner, not as root
  } const cases[] = {
      {"an access list and a note, as root", "-m g::-,u:65533:r", nullptr, true,
       false},
      {"an access list and a note, as the owner", "-m g::-,u:65533:r", nullptr,
       true, true},
      {"an access list that names the owning group", "-m g:65532:-,u:65533:rw",
       nullptr, false, true},
      {"none, in a directory that gives one", nullptr, "-d -m u:65533:rwx",
       false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(tool("setfacl -b -k", root_.path()));
    fs::remove(data_file());
    writeFile(data_file(), kOldData);
    giveTo(data_file(), kOwner, kGroup, 0640);
    if (c.directory_list != nullptr) {
      ASSERT_TRUE(
          tool(std::string("setfacl ") + c.directory_list, root_.path()));
    }
    if (c.file_list != nullptr) {
      ASSERT_TRUE(tool(std::string("setfacl ") + c.file_list, data_file()));
    }
    if (c.note) {
      ASSERT_TRUE(tool("setfattr -n user.note -v 'a note'", data_file()));
    }
    std::map<std::string, std::string> const before = attributesOf(data_file());
    Mode const mode_before = modeOf(data_file());
    ASSERT_EQ(before.count("system.posix_acl_access"),
              c.file_list != nullptr ? 1u : 0u);
    RunOptions options;
    if (c.as_owner) {
      options.user = kOwner;
      options.group = kGroup;
    }
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == reference_.out) << "output differs";
    EXPECT_TRUE(readFile(data_file()) == reference_data_) << "data differs";
    EXPECT_EQ(attributesOf(data_file()), before);
    Mode const now = modeOf(data_file());
    EXPECT_EQ(now.owner, mode_before.owner);
    EXPECT_EQ(now.group, mode_before.group);
    EXPECT_EQ(now.bits, mode_before.bits);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
  ASSERT_TRUE(tool("setfacl -b -k", root_.path()));
}

// The access list's entries, as getfacl prints them without comments.
std::string accessListOf(fs::path const& path) {
  std::string const line = "getfacl -cpn '" + path.string() + "' 2>/dev/null";
  std::FILE* const pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen getfacl");
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, n);
  }
  pclose(pipe);
  return text;
}

// Run as the old file's owner, who may not give the new file the old one's
// group (root's): the new file is in the user's group, and the list's entry
// for the owning group gets what others had; the named entries and the mask
// stay as they were.
TEST_F(DataFileAttributesTest, GroupThatCannotBeGivenGetsWhatOthersHad) {
  struct Case {
    char const* what;
    char const* file_list;
    char const* expected;
  } const cases[] = {
      {"the group's right and others' none", "-m g::rw,u:65533:r,o::-",
       "user::rw-\nuser:65533:r--\ngroup::---\nmask::rw-\nother::---\n\n"},
      {"others' read", "-m g::rw,u:65533:rw,o::r",
       "user::rw-\nuser:65533:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    writeFile(data_file(), kOldData);
    giveTo(data_file(), kOwner, 0, 0660);
    ASSERT_TRUE(tool(std::string("setfacl ") + c.file_list, data_file()));
    RunOptions options;
    options.user = kOwner;
    options.group = kGroup;
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(readFile(data_file()) == reference_data_) << "data differs";
    Mode const now = modeOf(data_file());
    EXPECT_EQ(now.owner, static_cast<unsigned>(kOwner));
    EXPECT_EQ(now.group, static_cast<unsigned>(kGroup));
    EXPECT_EQ(accessListOf(data_file()), c.expected);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// An attribute that the user may not give the new file, or may not read
// from the old one, fails the run before the rename: one line names it, and
// the old file stays as it was, attributes and all. A note does not widen
// who may read the records, but it is the user's data, which a load does
// not drop.
TEST_F(DataFileAttributesTest, AttributeThatCannotBeCarriedKeepsTheOldFile) {
  struct Case {
    char const* what;
    char const* set;  // setfattr's arguments, run as root on the old file
    unsigned bits;
    char const* line;
  } const cases[] = {
      {"a security attribute", "-n security.acesso-test -v label", 0644,
       "acesso-direto: ../AcessoDireto.dsk: cannot carry extended attribute "
       "security.acesso-test to the new file: Operation not permitted\n"},
      {"a note on a file that its owner may not read",
       "-n user.note -v 'a note'", 0200,
       "acesso-direto: ../AcessoDireto.dsk: cannot read extended attribute "
       "user.note: Permission denied\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    writeFile(data_file(), kOldData);
    giveTo(data_file(), kOwner, kOwner, c.bits);
    if (!tool(std::string("setfattr ") + c.set, data_file())) {
      ADD_FAILURE() << "setfattr " << c.set;
      continue;
    }
    std::map<std::string, std::string> const before = attributesOf(data_file());
    RunOptions options;
    options.user = kOwner;
    options.group = kOwner;
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(readFile(data_file()), kOldData);
    EXPECT_EQ(attributesOf(data_file()), before);
    EXPECT_EQ(modeOf(data_file()).bits, c.bits);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// While it lives, a mount at a directory of the test's tree.
class Mount {
 public:
  Mount(char const* source, fs::path const& at, char const* type,
        unsigned long flags)
      : at_(at),
        mounted_(mount(source, at.c_str(), type, flags, nullptr) == 0) {}
  ~Mount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  Mount(Mount const&) = delete;
  Mount& operator=(Mount const&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_;
};

// The old file, with an access list, is bound over a name in a directory of
// ramfs, which keeps no extended attributes: no new file is made beside it,
// which could not take the list nor be renamed over a mount point, and the
// old file stays.
TEST_F(DataFileAttributesTest, FileSystemWithoutAccessListsKeepsTheOldFile) {
  fs::path const ram = root_ / "ram";
  fs::create_directory(ram);
  Mount const ramfs("none", ram, "ramfs", 0);
  if (!ramfs.mounted()) GTEST_SKIP() << "no ramfs can be mounted here";
  fs::path const old_file = root_ / "old.dsk";
  writeFile(old_file, kOldData);
  ASSERT_TRUE(tool("setfacl -m g::-,u:65533:r", old_file));
  std::map<std::string, std::string> const before = attributesOf(old_file);
  writeFile(ram / "AcessoDireto.dsk", "");
  Mount const bound(old_file.c_str(), ram / "AcessoDireto.dsk", nullptr,
                    MS_BIND);
  if (!bound.mounted()) GTEST_SKIP() << "no file can be bound here";
  RunOptions options;
  options.args = {"--data=../ram/AcessoDireto.dsk"};
  RunResult const r = runProgram(work(), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "acesso-direto: ../ram/AcessoDireto.dsk: it is a mount point, and "
            "no new file can be renamed over it; give --data another name, or "
            "mount a directory and keep the file in it: Device or resource "
            "busy\n");
  EXPECT_EQ(readFile(ram / "AcessoDireto.dsk"), kOldData);
  EXPECT_EQ(attributesOf(ram / "AcessoDireto.dsk"), before);
  EXPECT_EQ(namesIn(ram), std::set<std::string>{"AcessoDireto.dsk"});
}

}  // namespace
#endif

}  // namespace acesso
