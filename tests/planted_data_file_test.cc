// SPDX-License-Identifier: MIT
// A data file in a world-writable sticky directory (as /tmp), run in
// temporary trees as a user that is not root: a file or a FIFO that a third
// user put there under the data file's name is refused, unopened and
// unchanged, whatever the system's own protections of such directories; the
// user's own file and the directory's owner's are written as anywhere; and
// no FIFO there makes the run wait for a reader.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"
#endif

namespace acesso {

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;

constexpr char kOldData[] = "the old data file, which is not a bucket image";

// The user that runs the program and a third one that plants files; the
// shared directory is root's, as /tmp is.
constexpr int kUser = 65533;
constexpr int kThird = 65534;

std::string students(int count) {
  std::string all;
  for (int n = 1; n <= count; ++n) {
    all += recordLine(std::to_string(2000000 + n), "Aluno " + std::to_string(n),
                      "Rua " + std::to_string(n), '2') +
           "\n";
  }
  return all;
}

void giveTo(fs::path const& path, int owner, unsigned bits) {
  if (lchown(path.c_str(), static_cast<uid_t>(owner),
             static_cast<gid_t>(owner)) != 0 ||
      chmod(path.c_str(), static_cast<mode_t>(bits)) != 0) {
    throw std::runtime_error("cannot give away " + path.string());
  }
}

void giveLinkTo(fs::path const& link, int owner) {
  if (lchown(link.c_str(), static_cast<uid_t>(owner),
             static_cast<gid_t>(owner)) != 0) {
    throw std::runtime_error("cannot give away " + link.string());
  }
}

unsigned ownerOf(fs::path const& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat");
  return static_cast<unsigned>(st.st_uid);
}

constexpr char kRefusal[] =
    "acesso-direto: ../shared/AcessoDireto.dsk: another user's file in a "
    "world-writable sticky directory: Permission denied\n";
constexpr char kLinkRefusal[] =
    "acesso-direto: ../shared/AcessoDireto.dsk: another user's link in a "
    "world-writable sticky directory: Permission denied\n";

class PlantedDataFileTest : public ProgramTree {
 protected:
  void SetUp() override {
    ProgramTree::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "root runs the program as other users";
    writeFile(student_file(), students(7));
    writeFile(query_file(), "1 1 2 3\n");
    reference_ = runProgram(work());
    ASSERT_EQ(reference_.status, 0) << reference_.err;
    reference_data_ = readFile(data_file());
    fs::remove(data_file());
    fs::create_directory(shared());
    fs::permissions(shared(), fs::perms(01777));
    options_.args = {"--data=../shared/AcessoDireto.dsk"};
    options_.user = kUser;
    options_.group = kUser;
  }

  fs::path shared() const { return root_ / "shared"; }
  fs::path data() const { return shared() / "AcessoDireto.dsk"; }

  RunResult reference_;
  std::string reference_data_;
  RunOptions options_;
};

// Regular files: a third user's is refused, also behind a link that the
// user made; the directory's owner's is written in place, since the
// directory refuses the rename; the user's own is replaced. A third user's
// link there is refused wherever it leads, to the user's own file in a
// directory of the user's or to a name that is not there yet, and the file
// at its end is neither written nor made.
TEST_F(PlantedDataFileTest, PlantedFileIsRefusedAndOwnFilesAreWritten) {
  enum Link { kNoLink, kUsersLink, kThirdsLinkToOwn, kThirdsLinkToMissing };
  struct Case {
    char const* what;
    int owner;
    Link link;
    char const* refusal;  // nullptr: written
  } const cases[] = {
      {"a third user's file", kThird, kNoLink, kRefusal},
      {"a third user's file behind the user's link", kThird, kUsersLink,
       kRefusal},
      {"the directory's owner's file", 0, kNoLink, nullptr},
      {"the user's own file", kUser, kNoLink, nullptr},
      {"a third user's link to the user's own file", kUser, kThirdsLinkToOwn,
       kLinkRefusal},
      {"a third user's link to a name not there", kUser, kThirdsLinkToMissing,
       kLinkRefusal},
  };
  fs::path const own = root_ / "own";
  fs::create_directory(own);
  giveTo(own, kUser, 0755);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(shared());
    fs::create_directory(shared());
    fs::permissions(shared(), fs::perms(01777));
    fs::remove_all(own / "AcessoDireto.dsk");
    fs::path const file = c.link == kNoLink      ? data()
                          : c.link == kUsersLink ? shared() / "planted"
                                                 : own / "AcessoDireto.dsk";
    if (c.link != kThirdsLinkToMissing) {
      writeFile(file, kOldData);
      giveTo(file, c.owner, 0666);
    }
    if (c.link != kNoLink) {
      fs::create_symlink(c.link == kUsersLink ? fs::path("planted") : file,
                         data());
      giveLinkTo(data(), c.link == kUsersLink ? kUser : kThird);
    }
    std::set<std::string> const names = namesIn(shared());
    std::set<std::string> const own_names = namesIn(own);
    RunResult const r = runProgram(work(), options_);
    EXPECT_EQ(namesIn(shared()), names);
    if (c.refusal != nullptr) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.refusal);
      EXPECT_EQ(namesIn(own), own_names);
      if (c.link != kThirdsLinkToMissing) {
        EXPECT_EQ(readFile(file), kOldData);
        EXPECT_EQ(ownerOf(file), static_cast<unsigned>(c.owner));
      }
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == reference_.out) << "output differs";
    EXPECT_TRUE(readFile(file) == reference_data_) << "data differs";
    EXPECT_EQ(ownerOf(file), static_cast<unsigned>(c.owner));
  }
}

// FIFOs: a third user's is refused whether or not someone reads it, and the
// reader gets nothing; the user's own without a reader fails at once
// instead of waiting for one.
TEST_F(PlantedDataFileTest, FifoThereIsNeverWaitedOn) {
  struct Case {
    char const* what;
    int owner;
    bool reader;
    char const* line;
  } const cases[] = {
      {"a third user's, read", kThird, true, kRefusal},
      {"a third user's, unread", kThird, false, kRefusal},
      {"the user's own, unread", kUser, false,
       "acesso-direto: ../shared/AcessoDireto.dsk: No such device or "
       "address\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data());
    makeFifo(data());
    giveTo(data(), c.owner, 0666);
    int const reader =
        c.reader ? open(data().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    StartedProgram program(work(), options_);
    ASSERT_TRUE(program.endsWithin(60)) << "the run waits on the FIFO";
    RunResult const r = program.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line);
    if (reader >= 0) {
      char byte;
      EXPECT_LE(read(reader, &byte, 1), 0) << "the reader got records";
      close(reader);
    }
    EXPECT_TRUE(fs::is_fifo(data()));
    EXPECT_EQ(namesIn(shared()), std::set<std::string>{"AcessoDireto.dsk"});
  }
}

}  // namespace
#endif

}  // namespace acesso
