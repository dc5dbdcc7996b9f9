// SPDX-License-Identifier: MIT
#include "datafile/rollback_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "datafile/data_file_lock.h"
#include "fault_file_system.h"
#include "fault_file_update.h"
#include "format/crc32.h"
#include "test_files.h"

namespace acesso {
namespace {

using Call = FaultFileSystem::Call;

BucketImage imageOf(std::int64_t number, unsigned char fill) {
  BucketImage image;
  image.number = number;
  for (std::size_t k = 0; k < TAMANHO_BUCKET; ++k) {
    image.image[k] = static_cast<unsigned char>(fill + k);
  }
  return image;
}

std::string bytesOf(std::vector<BucketImage> const& images) {
  std::string bytes;
  for (BucketImage const& image : images) {
    bytes.append(reinterpret_cast<char const*>(image.image), TAMANHO_BUCKET);
  }
  return bytes;
}

TEST(Crc32Test, MatchesTheCheckValueAndContinues) {
  EXPECT_EQ(crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32(crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(crc32(0, "", 0), 0u);
}

TEST(RollbackJournalTest, DecodesWhatItEncodesAndNothingCutOrChanged) {
  JournalContents contents;
  contents.file = FileIdentity{true, 0x0102030405060708u, 77};
  contents.original_size = 3 * TAMANHO_BUCKET;
  contents.originals = {imageOf(1, 3), imageOf(3, 9)};
  std::string const bytes = encodeJournal(contents);
  ASSERT_EQ(bytes.size(), kJournalHeaderSize + 2 * kJournalEntrySize + 4);
  JournalContents back;
  ASSERT_TRUE(decodeJournal(bytes, &back));
  EXPECT_TRUE(back.file.sameAs(contents.file));
  EXPECT_EQ(back.original_size, contents.original_size);
  EXPECT_EQ(bytesOf(back.originals), bytesOf(contents.originals));
  EXPECT_EQ(back.originals[1].number, 3);

  // Every journal cut short, or with any one byte changed, is no journal.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    EXPECT_FALSE(decodeJournal(bytes.substr(0, n), &back)) << n;
    std::string flipped = bytes;
    flipped[n] = static_cast<char>(flipped[n] ^ 0x20);
    EXPECT_FALSE(decodeJournal(flipped, &back)) << n;
  }
}

// A data file of four buckets, and a change that rewrites bucket 2 and adds
// buckets 5 and 6.
class ChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ =
        bytesOf({imageOf(1, 1), imageOf(2, 2), imageOf(3, 3), imageOf(4, 4)});
    changes_ = {imageOf(2, 20), imageOf(5, 50), imageOf(6, 60)};
    after_ = bytesOf({imageOf(1, 1), imageOf(2, 20), imageOf(3, 3),
                      imageOf(4, 4), imageOf(5, 50), imageOf(6, 60)});
    writeFile(data(), before_);
  }

  std::string data() const { return (dir_ / "data.dsk").string(); }
  std::string journal() const { return journalPathOf(data()); }

  // Makes the change through the given doors; its outcome.
  Status change(FileSystem& file_system, FileUpdates& updates) {
    DataFileLock::Settings settings;
    settings.file_system = &file_system;
    settings.updates = &updates;
    DataFileLock lock(settings);
    Status const status =
        lock.acquire(data().c_str(), data(), LockMode::kChange);
    if (!status.ok()) return status;
    return writeChange(updates, lock.file(), journal(), changes_);
  }

  // What a later run finds, locking in mode: the file after any journal
  // of it is rolled back. A change (kExclusive) leaves no journal at all.
  std::string reopened(LockMode mode = LockMode::kChange) {
    DataFileLock lock(DataFileLock::Settings{});
    EXPECT_TRUE(lock.acquire(data().c_str(), data(), mode).ok());
    lock.release();
    if (mode == LockMode::kChange) {
      EXPECT_FALSE(std::filesystem::exists(journal()));
    }
    return readFile(data());
  }

  // How many calls of kind a change makes when nothing fails.
  int callsOfCleanChange(Call kind) {
    FaultFileSystem faults;
    FaultFileUpdates updates(faults);
    EXPECT_TRUE(change(faults, updates).ok());
    writeFile(data(), before_);
    return faults.calls(kind);
  }

  TempDir dir_;
  std::string before_;
  std::string after_;
  std::vector<BucketImage> changes_;
};

TEST_F(ChangeTest, WritesTheChangeAndRemovesTheJournal) {
  FaultFileSystem faults;
  FaultFileUpdates updates(faults);
  ASSERT_TRUE(change(faults, updates).ok());
  EXPECT_EQ(readFile(data()), after_);
  EXPECT_FALSE(std::filesystem::exists(journal()));
  // Two syncs before the file is touched (the journal, its directory), one
  // of the file, one of the directory once the journal is gone.
  EXPECT_EQ(faults.calls(Call::kSync), 4);
}

constexpr Call kFailedCalls[] = {Call::kOpen,     Call::kRead,  Call::kCreate,
                                 Call::kWrite,    Call::kSync,  Call::kClose,
                                 Call::kTruncate, Call::kRemove};

TEST_F(ChangeTest, EachFailedCallLeavesAllOfTheChangeOrNone) {
  for (Call const kind : kFailedCalls) {
    int const count = callsOfCleanChange(kind);
    for (int nth = 1; nth <= count; ++nth) {
      for (int const error : {EIO, ENOSPC}) {
        SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(kind)
                                        << " #" << nth << " errno " << error);
        writeFile(data(), before_);
        FaultFileSystem faults;
        FaultFileUpdates updates(faults);
        faults.failCall(kind, nth, error);
        Status const status = change(faults, updates);
        // A reader rolls back what a change left as well as a change does.
        std::string const found = reopened(LockMode::kRead);
        EXPECT_TRUE(found == before_ || found == after_);
        // A change that says it failed was undone, unless its last step,
        // the directory's sync once the journal is gone, failed.
        if (status.ok()) {
          EXPECT_EQ(found, after_);
        }
      }
    }
  }
}

TEST_F(ChangeTest, EveryFailureFromACallOnLeavesAllOrNone) {
  // The undoing fails too: the journal stays for the next run.
  for (Call const kind : {Call::kWrite, Call::kSync, Call::kTruncate}) {
    int const count = callsOfCleanChange(kind);
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << "call " << static_cast<int>(kind) << " from #" << nth);
      writeFile(data(), before_);
      FaultFileSystem faults;
      FaultFileUpdates updates(faults);
      faults.failFrom(kind, nth, EIO);
      EXPECT_FALSE(change(faults, updates).ok());
      // Only the directory's last sync comes after the journal is gone.
      bool const committed = kind == Call::kSync && nth == count;
      EXPECT_TRUE(reopened() == (committed ? after_ : before_));
    }
  }
}

TEST_F(ChangeTest, AJournalOfAnotherFileOrCutShortIsRemovedUnused) {
  // A journal whose file was since replaced names another identity.
  JournalContents stale;
  stale.file = FileIdentity{true, 1, 2};
  stale.original_size = TAMANHO_BUCKET;
  stale.originals = {imageOf(1, 99)};
  std::string const whole = encodeJournal(stale);
  for (std::string const& journal_bytes :
       {whole, whole.substr(0, whole.size() - 1), std::string("ACDJ")}) {
    writeFile(journal(), journal_bytes);
    DataFileLock lock(DataFileLock::Settings{});
    ASSERT_TRUE(lock.acquire(data().c_str(), data(), LockMode::kChange).ok());
    EXPECT_FALSE(std::filesystem::exists(journal()));
    EXPECT_EQ(readFile(data()), before_);
  }
}

#ifndef _WIN32
// Ends a child process at the nth call of kind during the change, as a kill
// there would; the parent then reopens the file.
TEST_F(ChangeTest, AProcessEndedAtAnyCallLeavesAllOfTheChangeOrNone) {
  for (Call const kind : {Call::kWrite, Call::kSync, Call::kTruncate,
                          Call::kClose, Call::kRemove}) {
    int const count = callsOfCleanChange(kind);
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << "call " << static_cast<int>(kind) << " #" << nth);
      writeFile(data(), before_);
      pid_t const child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        FaultFileSystem faults;
        FaultFileUpdates updates(faults);
        updates.endProcessAt(kind, nth);
        _exit(change(faults, updates).ok() ? 0 : 1);
      }
      int wait_status = 0;
      ASSERT_EQ(waitpid(child, &wait_status, 0), child);
      ASSERT_TRUE(WIFEXITED(wait_status));
      EXPECT_EQ(WEXITSTATUS(wait_status), FaultFileUpdates::kEndedStatus);
      std::string const found = reopened();
      EXPECT_TRUE(found == before_ || found == after_);
    }
  }
}
#endif

}  // namespace
}  // namespace acesso
