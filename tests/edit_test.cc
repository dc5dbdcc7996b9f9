// SPDX-License-Identifier: MIT
// acesso-edit run in temporary trees on the sample's data file: each
// command's main path and refusals, many adds at once, a change beside a
// reader, the journals that it finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "annotated_hex.h"
#include "datafile/rollback_journal.h"
#include "format/bucket_format.h"
#include "port/file_update.h"
#include "program_runner.h"
#include "sanitizers.h"
#include "test_files.h"

namespace acesso {
namespace {

namespace fs = std::filesystem;

fs::path const kSource = ACESSO_SOURCE_DIR;

std::string sampleData() {
  return bytesFromAnnotatedHex(
      readFile(kSource / "tests/golden/sample.dsk.hex"));
}

struct Tree {
  TempDir root;
  Tree() {
    fs::create_directory(root / "work");
    writeFile(data(), sampleData());
  }
  fs::path data() const { return root / "AcessoDireto.dsk"; }
  RunOptions options(std::vector<std::string> args,
                     char const* program = ACESSO_EDIT_PROGRAM) const {
    RunOptions run;
    run.program = program;
    run.args = std::move(args);
    return run;
  }
  RunResult run(std::vector<std::string> args, std::string const& input = "",
                char const* program = ACESSO_EDIT_PROGRAM) const {
    RunOptions run = options(std::move(args), program);
    run.input = input;
    return runProgram(root / "work", run);
  }
};

std::string const kMarta =
    recordLine("2021001", "Marta Quintela Arruda", "Rua das Acacias 45", '1');
std::string const kMartaMoved =
    recordLine("2021001", "Marta Quintela Arruda", "Rua Nova 99", '2');
std::string const kNova =
    recordLine("2021099", "Nadia Fontes", "Rua do Cais 3", '4');
std::string const kNovaText =
    "2021099 Nadia Fontes                     Rua do Cais 3                    "
    "4";

// The text form of a record, as the listing prints it.
std::string textOf(std::string const& matricula, std::string const& nome,
                   std::string const& endereco, char periodo) {
  return matricula + " " + nome + std::string(32 - nome.size(), ' ') + " " +
         endereco + std::string(32 - endereco.size(), ' ') + " " + periodo;
}

std::string listed(int bucket, int slot, std::string const& text) {
  return "Bucket " + std::to_string(bucket) + " \t Slot " +
         std::to_string(slot) + " \n" + text + " \n";
}

TEST(EditTest, ARegistrarsSessionFindsChangesReleasesAndAdds) {
  Tree tree;
  RunResult found = tree.run({"find", "2021003"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, listed(1, 3,
                              textOf("2021003", "Lidiane Pires Coutinho",
                                     "Avenida Beira Rio 1500 apto 302", '3')));

  RunResult changed = tree.run({"change", "1", "1", kMartaMoved});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.out, listed(1, 1,
                                textOf("2021001", "Marta Quintela Arruda",
                                       "Rua Nova 99", '2')));

  RunResult released = tree.run({"release", "2", "2"});
  EXPECT_EQ(released.status, 0) << released.err;
  EXPECT_EQ(released.out,
            listed(2, 2,
                   textOf("2021005", "Rosangela Matos",
                          "Rua Professor Tavares Bastos 988", '5')));

  // The released slot is the first free one: the next add takes it.
  RunResult added = tree.run({"add", kNova});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, listed(2, 2, kNovaText));

  // The listing reads what the edits wrote, through the same formatter.
  RunResult again = tree.run({"find", "2021099", "2021005"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, added.out);
  EXPECT_NE(again.err.find("no record holds the registration number "
                           "'2021005'"),
            std::string::npos)
      << again.err;
  EXPECT_FALSE(fs::exists(journalPathOf(tree.data().string())));
}

TEST(EditTest, AddsPastTheEndIntoANewBucketOfEmptySlots) {
  Tree tree;
  std::string const file = sampleData();
  // The sample's only free slot is bucket 5's third; two more records
  // take a new bucket 6.
  RunResult added = tree.run(
      {"add", "-"},
      kNova + "\n" + recordLine("2021100", "Otavio Lins", "Rua Um 1", '1') +
          "\n" + recordLine("2021101", "Paula Reis", "Rua Dois 2", '2') +
          "\n\n" + recordLine("2021102", "Not Read", "", '3') + "\n");
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err,
            "acesso-edit: standard input:4: the records end at this empty "
            "line; 1 line after it is not stored\n");
  EXPECT_EQ(
      added.out,
      listed(5, 3, kNovaText) +
          listed(6, 1, textOf("2021100", "Otavio Lins", "Rua Um 1", '1')) +
          listed(6, 2, textOf("2021101", "Paula Reis", "Rua Dois 2", '2')));
  std::string const now = readFile(tree.data());
  ASSERT_EQ(now.size(), file.size() + TAMANHO_BUCKET);
  // Every earlier bucket but the one whose free slot was taken is as it was.
  EXPECT_EQ(now.substr(0, 4 * TAMANHO_BUCKET),
            file.substr(0, 4 * TAMANHO_BUCKET));
  SlotView const empty = SlotView::inImage(
      reinterpret_cast<unsigned char const*>(now.data()) + 5 * TAMANHO_BUCKET,
      2);
  EXPECT_EQ(empty.status(), SLOT_VAZIO);
}

// A record line of UTF-8 text is stored as the load stores one, in the
// data file's Windows-1252, and --encoding bytes shows the bytes stored.
TEST(EditTest, ARecordLineOfUtf8IsStoredAsTheLoadStoresIt) {
  Tree tree;
  std::string const nome = "Jo\xC3\xA3o Concei\xC3\xA7\xC3\xA3o";
  std::string const line = "2021401" + nome + std::string(32 - 14, ' ') +
                           "Rua" + std::string(29, ' ') + "3";
  RunResult const added = tree.run({"add", line});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err, "");
  std::string const stored = "Jo\xE3o Concei\xE7\xE3o";
  RunResult const found = tree.run({"--encoding", "bytes", "find", "2021401"});
  EXPECT_EQ(found.out, listed(5, 3,
                              "2021401 " + stored + std::string(32 - 14, ' ') +
                                  " Rua" + std::string(29, ' ') + " 3"));
  // Read as bytes, the line's UTF-8 bytes are stored as they stand.
  std::string other = line;
  other[6] = '2';
  RunResult const as_bytes = tree.run({"--encoding=bytes", "add", other});
  EXPECT_EQ(as_bytes.status, 0) << as_bytes.err;
  std::string const now = readFile(tree.data());
  EXPECT_NE(now.find(stored), std::string::npos);
  EXPECT_NE(now.find(nome), std::string::npos);
}

struct Refusal {
  std::vector<std::string> args;
  int status;
  char const* says;
};

TEST(EditTest, RefusesBadAddressesAndHeldNumbersChangingNothing) {
  Refusal const cases[] = {
      {{"release", "4", "1"}, 1, "Bucket 1 Slot 4: slot numbers are 1 to 3"},
      {{"release", "1", "9"},
       1,
       "Bucket 9 Slot 1: the data file ends before this bucket"},
      {{"release", "1", "0"}, 1, "Bucket 0 Slot 1: "},
      {{"release", "3", "5"}, 1, "Bucket 5 Slot 3: this slot holds no record"},
      {{"change", "3", "5", kNova}, 1, "this slot holds no record"},
      {{"change", "1", "2", kMarta},
       1,
       "the registration number '2021001' is held by Bucket 1 Slot 1"},
      {{"add", kMarta},
       1,
       "the registration number '2021001' is held by Bucket 1 Slot 1"},
      {{"add", kNova, kNova},
       1,
       "the registration number '2021099' is given twice"},
      {{"add", "ZZZZZZZ"}, 1, "holds no registration number"},
      {{"find", "2021098"}, 1, "no record holds the registration number"},
      {{}, 2, "a command is needed"},
      {{"remove", "1"}, 2, "unknown command 'remove'"},
      {{"release", "1"}, 2, "wrong number of operands for 'release'"},
      {{"release", "x", "1"}, 2, "'x' is not a whole number"},
      {{"release", "1", "99999999999"}, 2, "outside the 32-bit range"},
      {{"--data", "-", "find", "1"}, 2, "cannot be '-'"},
      {{"--encoding", "ebcdic", "find", "1"},
       2,
       "option '--encoding' takes auto, utf-8"},
  };
  for (Refusal const& refusal : cases) {
    Tree tree;
    RunResult const result = tree.run(refusal.args);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, refusal.status);
    EXPECT_NE(result.err.find(refusal.says), std::string::npos);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(tree.data()), sampleData());
  }
}

TEST(EditTest, NamesAMissingDataFileWithTheHint) {
  Tree tree;
  fs::remove(tree.data());
  RunResult const result = tree.run({"find", "2021001"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("name another data file with --data FILE"),
            std::string::npos);
}

TEST(EditTest, AJournalOfAReplacedFileIsRemovedUnused) {
  Tree tree;
  JournalContents stale;
  stale.file = FileIdentity{true, 12345, 67890};
  stale.original_size = TAMANHO_BUCKET;
  stale.originals.resize(1);
  stale.originals[0].number = 1;
  std::string const journal = journalPathOf(tree.data().string());
  writeFile(journal, encodeJournal(stale));
  RunResult const released = tree.run({"release", "1", "1"});
  EXPECT_EQ(released.status, 0) << released.err;
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(readFile(tree.data()).size(), sampleData().size());
}

#ifndef _WIN32
// The journal that a change cut short would leave: the file's first bucket
// as it was, while the file holds a half-written one.
std::string journalOfCutChange(Tree const& tree) {
  struct stat st;
  EXPECT_EQ(::stat(tree.data().c_str(), &st), 0);
  std::string const file = sampleData();
  JournalContents cut;
  cut.file = FileIdentity{true, static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino)};
  cut.original_size = file.size();
  cut.originals.resize(1);
  cut.originals[0].number = 1;
  std::memcpy(cut.originals[0].image, file.data(), TAMANHO_BUCKET);
  std::string torn = file;
  for (std::size_t k = 10; k < 100; ++k) torn[k] = 'X';
  torn += std::string(TAMANHO_BUCKET, 'Y');
  writeFile(tree.data(), torn);
  std::string const journal = journalPathOf(tree.data().string());
  writeFile(journal, encodeJournal(cut));
  return journal;
}

TEST(EditTest, EveryReaderRollsBackAChangeCutShortFirst) {
  struct Reader {
    char const* program;
    std::vector<std::string> args;
  };
  Reader const readers[] = {
      {ACESSO_INSPECT_PROGRAM, {"../AcessoDireto.dsk"}},
      {ACESSO_EDIT_PROGRAM, {"find", "2021001"}},
      {ACESSO_EDIT_PROGRAM, {"release", "1", "2"}},
  };
  for (Reader const& reader : readers) {
    Tree tree;
    std::string const journal = journalOfCutChange(tree);
    RunResult const result = tree.run(reader.args, "", reader.program);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(fs::exists(journal));
    std::string const now = readFile(tree.data());
    ASSERT_EQ(now.size(), sampleData().size());
    EXPECT_EQ(now.substr(0, TAMANHO_BUCKET),
              sampleData().substr(0, TAMANHO_BUCKET));
  }
}

// Tests run as root in CI; the other user is nobody, as in the planted
// tests.
constexpr int kOtherUser = 65534;

TEST(EditTest, AReaderThatMayNotWriteSaysSoAndShowsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  Tree tree;
  fs::permissions(tree.root.path(), fs::perms::all);
  fs::permissions(tree.root / "work", fs::perms::all);
  std::string const journal = journalOfCutChange(tree);
  ::chmod(tree.data().c_str(), 0644);
  ::chmod(journal.c_str(), 0644);
  for (char const* program : {ACESSO_INSPECT_PROGRAM, ACESSO_EDIT_PROGRAM}) {
    RunOptions run =
        tree.options(program == std::string(ACESSO_EDIT_PROGRAM)
                         ? std::vector<std::string>{"find", "2021001"}
                         : std::vector<std::string>{"../AcessoDireto.dsk"},
                     program);
    run.user = kOtherUser;
    run.group = kOtherUser;
    RunResult const result = runProgram(tree.root / "work", run);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("a change cut short is to be undone first"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(journal));
  }
  // A change as that user is refused before anything is touched.
  RunOptions change = tree.options({"release", "1", "2"});
  change.user = kOtherUser;
  change.group = kOtherUser;
  RunResult const refused = runProgram(tree.root / "work", change);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Permission denied"), std::string::npos)
      << refused.err;
}

// A data file that a third user put in a world-writable sticky directory,
// and that the user may write, is refused as the load refuses it, unopened
// and unchanged; the user's own file there is changed.
TEST(EditTest, APlantedFileInAStickyDirectoryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as other users";
  constexpr int kUser = 65533;
  struct Case {
    int owner;
    bool refused;
  } const cases[] = {{kOtherUser, true}, {kUser, false}};
  for (Case const& c : cases) {
    Tree tree;
    fs::permissions(tree.root.path(), fs::perms::all);
    fs::permissions(tree.root / "work", fs::perms::all);
    fs::path const shared = tree.root / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    fs::path const data = shared / "AcessoDireto.dsk";
    writeFile(data, sampleData());
    ASSERT_EQ(::chown(data.c_str(), static_cast<uid_t>(c.owner),
                      static_cast<gid_t>(c.owner)),
              0);
    ::chmod(data.c_str(), 0666);
    RunOptions run = tree.options(
        {"--data=../shared/AcessoDireto.dsk", "release", "1", "1"});
    run.user = kUser;
    run.group = kUser;
    RunResult const result = runProgram(tree.root / "work", run);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, c.refused ? 1 : 0);
    EXPECT_EQ(readFile(data) == sampleData(), c.refused);
    if (c.refused) {
      EXPECT_NE(result.err.find("another user's file in a world-writable "
                                "sticky directory"),
                std::string::npos);
      EXPECT_FALSE(fs::exists(journalPathOf(data.string())));
    }
  }
}

// What a neighbour may put at the journal's name or the data file's: each
// is left as it is, never opened to write nor waited on, the data file
// unchanged; a reader goes on past what is no journal of this file's, and
// past one larger than any change writes, without reading it.
TEST(EditTest, WhatANeighbourPutsAtTheJournalsNameIsLeftAlone) {
  enum Planted { kFifo, kDirectory, kLinkToNothing, kLinkToOwnFile,
                 kOthersFile, kDataDirectory, kHugeJournal };
  struct Case {
    char const* what;
    Planted planted;
    std::vector<std::string> args;
    int status;
    char const* says;
  };
  std::string const kStands = "stands at its journal's name";
  Case const cases[] = {
      {"a FIFO, a change", kFifo, {"release", "1", "1"}, 1, kStands.c_str()},
      {"a FIFO, a reader", kFifo, {"find", "2021001"}, 0, ""},
      {"a directory, a change", kDirectory, {"release", "1", "1"}, 1,
       kStands.c_str()},
      {"a directory, a reader", kDirectory, {"find", "2021001"}, 0, ""},
      {"a link to nothing", kLinkToNothing, {"add", kNova}, 1,
       kStands.c_str()},
      {"a link to the user's file", kLinkToOwnFile, {"release", "1", "1"}, 1,
       kStands.c_str()},
      {"another user's file", kOthersFile, {"release", "1", "1"}, 1,
       kStands.c_str()},
      {"a journal too large for any change", kHugeJournal, {"find", "2021001"},
       0, ""},
      {"a directory as the data file", kDataDirectory, {"find", "2021001"}, 1,
       "only a regular data file is read or changed in place"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.planted == kOthersFile && ::geteuid() != 0) continue;
    Tree tree;
    fs::path const journal = journalPathOf(tree.data().string());
    fs::path const target = tree.root / "target";
    switch (c.planted) {
      case kFifo:
        ASSERT_EQ(::mkfifo(journal.c_str(), 0666), 0);
        break;
      case kDirectory:
        fs::create_directory(journal);
        break;
      case kLinkToNothing:
        fs::create_symlink(target, journal);
        break;
      case kLinkToOwnFile:
        writeFile(target, "mine");
        fs::create_symlink(target, journal);
        break;
      case kOthersFile:
        writeFile(journal, "planted");
        ASSERT_EQ(::chown(journal.c_str(), static_cast<uid_t>(kOtherUser),
                          static_cast<gid_t>(kOtherUser)),
                  0);
        ::chmod(journal.c_str(), 0666);
        break;
      case kDataDirectory:
        fs::remove(tree.data());
        fs::create_directory(tree.data());
        break;
      case kHugeJournal:
        writeFile(journal, "");
        fs::resize_file(journal, std::uintmax_t{3} << 29);
        break;
    }
    // A journal is read whole: one larger than any change writes is not
    // read at all, in an address space smaller than it.
    RunOptions run = tree.options(c.args);
    if (c.planted == kHugeJournal && !kReservesAddressSpace) {
      run.address_space_limit = std::uint64_t{1} << 30;
    }
    RunResult const result = runProgram(tree.root / "work", run);
    SCOPED_TRACE(result.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.says), std::string::npos);
    if (c.planted == kDataDirectory) continue;
    EXPECT_EQ(readFile(tree.data()), sampleData());
    struct stat st;
    ASSERT_EQ(::lstat(journal.c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), c.planted == kFifo);
    EXPECT_EQ(S_ISDIR(st.st_mode), c.planted == kDirectory);
    EXPECT_EQ(S_ISLNK(st.st_mode),
              c.planted == kLinkToNothing || c.planted == kLinkToOwnFile);
    if (c.planted == kLinkToNothing) {
      EXPECT_FALSE(fs::exists(target));
    }
    if (c.planted == kLinkToOwnFile) {
      EXPECT_EQ(readFile(target), "mine");
    }
    if (c.planted == kOthersFile) {
      EXPECT_EQ(readFile(journal), "planted");
    }
    if (c.planted == kHugeJournal) {
      EXPECT_EQ(fs::file_size(journal), std::uintmax_t{3} << 29);
    }
  }
}

TEST(EditTest, ManyAddsAtOnceStoreEveryRecordOnce) {
  Tree tree;
  constexpr int kRuns = 12;
  std::vector<std::unique_ptr<StartedProgram>> runs;
  for (int k = 0; k < kRuns; ++k) {
    std::string const number = std::to_string(3000000 + k);
    runs.push_back(std::make_unique<StartedProgram>(
        tree.root / "work",
        tree.options(
            {"add", recordLine(number, "Aluno " + number, "Rua", '1')})));
  }
  for (auto& run : runs) {
    RunResult const result = run->wait();
    EXPECT_EQ(result.status, 0) << result.err;
  }
  std::vector<std::string> find = {"find"};
  for (int k = 0; k < kRuns; ++k) find.push_back(std::to_string(3000000 + k));
  RunResult const found = tree.run(find);
  EXPECT_EQ(found.status, 0) << found.err;
  for (int k = 0; k < kRuns; ++k) {
    std::string const number = std::to_string(3000000 + k) + " Aluno";
    std::size_t const first = found.out.find(number);
    EXPECT_NE(first, std::string::npos) << number;
    EXPECT_EQ(found.out.find(number, first + 1), std::string::npos) << number;
  }
  // 13 records and one free slot before; 12 more fill it and 4 new buckets
  // less one slot.
  EXPECT_EQ(readFile(tree.data()).size(), 9 * TAMANHO_BUCKET);
}

// A reader's shared lock, held here as a listing holds it: a change waits
// for it, and is made whole once it is let go; nothing is changed while it
// is held.
TEST(EditTest, AChangeWaitsForAReaderAndThenIsMadeWhole) {
  Tree tree;
  std::unique_ptr<LockedFile> reader;
  ASSERT_TRUE(FileUpdates::system()
                  .openLocked(tree.data().c_str(), "data", false, &reader)
                  .ok());
  ASSERT_TRUE(reader->lock(LockMode::kRead).ok());
  StartedProgram change(tree.root / "work",
                        tree.options({"release", "1", "1"}));
  // Whatever the wait, the change cannot have been made: the lock is held.
  EXPECT_FALSE(change.endsWithin(0.5));
  EXPECT_EQ(readFile(tree.data()), sampleData());
  reader.reset();
  RunResult const result = change.wait();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(readFile(tree.data()), sampleData());
}

// A load waits for a change (here: the lock held by a change) before it
// replaces the file, and a change waiting for the old file makes its change
// in the new one.
TEST(EditTest, ALoadWaitsForAChangeAndAWaitingChangeFindsTheNewFile) {
  Tree tree;
  writeFile(tree.root / "TORVA32.txt",
            readFile(kSource / "sample/TORVA32.txt"));
  writeFile(tree.root / "TORVA33.TXT", "1 1\n");
  std::unique_ptr<LockedFile> changer;
  ASSERT_TRUE(FileUpdates::system()
                  .openLocked(tree.data().c_str(), "data", true, &changer)
                  .ok());
  ASSERT_TRUE(changer->lock(LockMode::kChange).ok());
  RunOptions load = tree.options({"--no-pause", "-q"}, ACESSO_PROGRAM);
  StartedProgram loading(tree.root / "work", load);
  StartedProgram change(tree.root / "work",
                        tree.options({"release", "1", "1"}));
  EXPECT_FALSE(loading.endsWithin(0.5));
  EXPECT_EQ(readFile(tree.data()), sampleData());
  changer.reset();
  RunResult const loaded = loading.wait();
  RunResult const changed = change.wait();
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(changed.status, 0) << changed.err;
  // Whichever ran first, the file is whole and no journal is left.
  EXPECT_EQ(readFile(tree.data()).size(), sampleData().size());
  EXPECT_FALSE(fs::exists(journalPathOf(tree.data().string())));
}

// A real listing, its queries typed slowly into a pipe: a change waits
// while it reads, the listing shows the record as it was, and the change
// is made whole once the listing ends.
TEST(EditTest, AChangeWaitsForAListingAndIsNeverSeenHalfMade) {
  Tree tree;
  writeFile(tree.root / "TORVA32.txt",
            readFile(kSource / "sample/TORVA32.txt"));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The writing end is this test's alone: the programs started must not
  // hold it open.
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  RunOptions listing =
      tree.options({"--no-pause", "-q", "--queries", "-"}, ACESSO_PROGRAM);
  listing.stdin_fd = ends[0];
  StartedProgram lister(tree.root / "work", listing);
  ::close(ends[0]);
  // The listing holds the read lock once no change can be had.
  bool reading = false;
  for (int tries = 0; tries < 3000 && !reading; ++tries) {
    std::unique_ptr<LockedFile> probe;
    bool taken = false;
    if (FileUpdates::system()
            .openLocked(tree.data().c_str(), "data", true, &probe)
            .ok() &&
        probe->tryLock(LockMode::kChange, &taken).ok()) {
      reading = !taken;
    }
    probe.reset();
    if (!reading) lister.endsWithin(0.01);
  }
  ASSERT_TRUE(reading) << "the listing did not start";
  StartedProgram change(tree.root / "work",
                        tree.options({"release", "1", "1"}));
  EXPECT_FALSE(change.endsWithin(0.5));
  ASSERT_EQ(::write(ends[1], "1 1\n", 4), 4);
  ::close(ends[1]);
  RunResult const listed = lister.wait();
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("2021001 Marta Quintela Arruda"), std::string::npos)
      << listed.out;
  RunResult const changed = change.wait();
  EXPECT_EQ(changed.status, 0) << changed.err;
  std::string const now = readFile(tree.data());
  EXPECT_EQ(
      SlotView::inImage(reinterpret_cast<unsigned char const*>(now.data()), 0)
          .status(),
      SLOT_LIBERADO);
}

// A change that locked a file since replaced (as the load replaces it) lets
// it go and makes its change in the file that the name now leads to.
TEST(EditTest, AChangeOnAReplacedFileStartsAgainOnTheNewOne) {
  Tree tree;
  std::unique_ptr<LockedFile> old_file;
  ASSERT_TRUE(FileUpdates::system()
                  .openLocked(tree.data().c_str(), "data", true, &old_file)
                  .ok());
  ASSERT_TRUE(old_file->lock(LockMode::kChange).ok());
  StartedProgram change(tree.root / "work",
                        tree.options({"release", "1", "1"}));
  // Most often the change has opened the old file by now and waits for it;
  // either way it must end in the new file.
  EXPECT_FALSE(change.endsWithin(0.3));
  writeFile(tree.root / "new.dsk", sampleData());
  fs::rename(tree.root / "new.dsk", tree.data());
  old_file.reset();
  RunResult const result = change.wait();
  EXPECT_EQ(result.status, 0) << result.err;
  std::string const now = readFile(tree.data());
  EXPECT_EQ(
      SlotView::inImage(reinterpret_cast<unsigned char const*>(now.data()), 0)
          .status(),
      SLOT_LIBERADO);
}

// A load never waits for a reader: the reader goes on with the file that
// it opened, and the load renames its new one over the name meanwhile.
TEST(EditTest, ALoadReplacesTheFileWhileAReaderHoldsIt) {
  Tree tree;
  writeFile(tree.root / "TORVA32.txt",
            readFile(kSource / "sample/TORVA32.txt"));
  writeFile(tree.root / "TORVA33.TXT", "1 1\n");
  writeFile(tree.data(), std::string(3 * TAMANHO_BUCKET, '\0'));
  std::unique_ptr<LockedFile> reader;
  ASSERT_TRUE(FileUpdates::system()
                  .openLocked(tree.data().c_str(), "data", false, &reader)
                  .ok());
  ASSERT_TRUE(reader->lock(LockMode::kRead).ok());
  RunResult const loaded = runProgram(
      tree.root / "work", tree.options({"--no-pause", "-q"}, ACESSO_PROGRAM));
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(readFile(tree.data()), sampleData());
}
#endif

}  // namespace
}  // namespace acesso
