// The data file's replacement, run in temporary trees: the name holds the
// old data file, whole, until the new one is whole; a failed, interrupted or
// starved load leaves the old one and nothing beside it; links, permission
// bits and devices are kept; and the data file is never an input file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "program_tree.h"
#include "sanitizers.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

std::string students(int count) {
  std::string all;
  for (int n = 1; n <= count; ++n) {
    all += recordLine(std::to_string(2000000 + n), "Aluno " + std::to_string(n),
                      "Rua " + std::to_string(n),
                      static_cast<char>('0' + n % 10)) +
           "\n";
  }
  return all;
}

constexpr char kQueries[] = "1 1 3 2 2 9999\n";
constexpr char kOldData[] = "the old data file, which is not a bucket image";

// What a run on the same inputs gives in a tree of its own: the yardstick
// for the runs below, whose only difference is what lies around the files.
struct Reference {
  RunResult result;
  std::string data;
};

Reference referenceRun(std::string const& student_file,
                       std::string const& queries) {
  TempDir root;
  fs::create_directory(root / "work");
  writeFile(root / "TORVA32.txt", student_file);
  writeFile(root / "TORVA33.TXT", queries);
  Reference reference;
  reference.result = runProgram(root / "work");
  reference.data = readFile(root / "AcessoDireto.dsk");
  return reference;
}

// The names in dir, leaving out the runner's stream directories.
std::set<std::string> namesIn(fs::path const& dir) {
  std::set<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(dir)) {
    std::string const name = entry.path().filename().string();
    if (name.rfind(".io-", 0) != 0) names.insert(name);
  }
  return names;
}

// What the tree's root holds when nothing is left beside the data file.
std::set<std::string> threeFiles() {
  return {"AcessoDireto.dsk", "TORVA32.txt", "TORVA33.TXT", "work"};
}

class DataFileReplaceTest : public ProgramTree {
 protected:
  void writeInputs(std::string const& students_text,
                   std::string const& queries = kQueries) {
    writeFile(student_file(), students_text);
    writeFile(query_file(), queries);
  }
};

TEST_F(DataFileReplaceTest, OldDataFileIsReplacedWhole) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  ASSERT_EQ(reference.result.status, 0);
  struct Case {
    char const* what;
    std::string old_data;
  } const cases[] = {
      {"empty", ""},
      {"shorter", kOldData},
      {"longer", std::string(100000, 'x')},
      {"of other records", referenceRun(students(40), "").data},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(input);
    writeFile(data_file(), c.old_data);
    RunResult const r = runProgram(work());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, reference.result.out);
    EXPECT_EQ(r.err, reference.result.err);
    EXPECT_TRUE(readFile(data_file()) == reference.data) << "data file differs";
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// A data file that is the student or the query file under another name would
// be overwritten before it is read.
TEST_F(DataFileReplaceTest, DataFileThatIsAnInputFileIsRefused) {
  struct Case {
    char const* what;
    bool symbolic;
    char const* input;
  } const cases[] = {
      {"symbolic link to the student file", true, "TORVA32.txt"},
      {"symbolic link to the query file", true, "TORVA33.TXT"},
      {"hard link to the student file", false, "TORVA32.txt"},
      {"hard link to the query file", false, "TORVA33.TXT"},
  };
  std::string const input = students(10);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    // std::filesystem there makes no symbolic links.
    if (c.symbolic) continue;
#endif
    fs::remove(data_file());
    writeInputs(input);
    fs::path const linked = root_ / c.input;
    std::string const before = readFile(linked);
    if (c.symbolic) {
      fs::create_symlink(c.input, data_file());
    } else {
      fs::create_hard_link(linked, data_file());
    }
    RunResult const r = runProgram(work());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("acesso-direto: ../AcessoDireto.dsk: is the "
                                 "same file as ../") +
                         c.input + "\n");
    EXPECT_EQ(readFile(linked), before);
    EXPECT_EQ(fs::is_symlink(data_file()), c.symbolic);
    EXPECT_TRUE(fs::equivalent(data_file(), linked));
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

#ifdef _WIN32
// Windows refuses to rename over a file that another program holds open.
TEST_F(DataFileReplaceTest, DataFileHeldOpenElsewhereStays) {
  writeInputs(students(10));
  writeFile(data_file(), kOldData);
  RunResult r;
  {
    HeldOpenFile held(data_file());
    r = runProgram(work());
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "acesso-direto: ../AcessoDireto.dsk: Permission denied\n");
  EXPECT_EQ(readFile(data_file()), kOldData);
  EXPECT_EQ(namesIn(root_.path()), threeFiles());
}
#endif

#ifndef _WIN32
// The limit cuts the data file's writes; standard output goes to a device,
// where the limit does not hold.
TEST_F(DataFileReplaceTest, FailedLoadLeavesTheOldDataFile) {
  struct Case {
    char const* what;
    bool old_present;
  } const cases[] = {{"old data file", true}, {"no data file", false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    writeInputs(students(2000));  // 667 buckets, 178,756 bytes
    if (c.old_present) writeFile(data_file(), kOldData);
    RunOptions limited;
    limited.file_size_limit = 100000;
    limited.stdout_path = "/dev/null";
    RunResult const r = runProgram(work(), limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "acesso-direto: ../AcessoDireto.dsk: File too large\n");
    if (c.old_present) {
      EXPECT_EQ(readFile(data_file()), kOldData);
      EXPECT_EQ(namesIn(root_.path()), threeFiles());
    } else {
      EXPECT_EQ(namesIn(root_.path()),
                (std::set<std::string>{"TORVA32.txt", "TORVA33.TXT", "work"}));
    }
  }
}

// Ignores SIGPIPE while it lives, so that a write to a FIFO whose reader has
// gone fails instead of ending the test.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
  ~PipeSignalIgnored() { std::signal(SIGPIPE, previous_); }
  PipeSignalIgnored(PipeSignalIgnored const&) = delete;
  PipeSignalIgnored& operator=(PipeSignalIgnored const&) = delete;

 private:
  void (*previous_)(int);
};

// Whether the load's new file (".acesso-" and random characters) appears in
// dir within a few seconds.
bool newFileAppears(fs::path const& dir) {
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (std::string const& name : namesIn(dir)) {
      if (name.rfind(".acesso-", 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The student file is a FIFO that the test writes the first part of and
// then holds open: the load, its new file made, waits for the rest when the
// signal comes. The rest is then written, and the FIFO closed.
RunResult interruptedRun(fs::path const& root, int signo,
                         RunOptions const& options) {
  fs::path const fifo_path = root / "TORVA32.txt";
  fs::remove(fifo_path);
  makeFifo(fifo_path);
  StartedProgram program(root / "work", options);
  std::FILE* fifo = std::fopen(fifo_path.c_str(), "wb");
  if (fifo == nullptr) throw std::runtime_error("cannot open the FIFO");
  std::string const all = students(6000);
  std::size_t const half = all.size() / 2;
  std::fwrite(all.data(), 1, half, fifo);
  std::fflush(fifo);
  bool const appeared = newFileAppears(root);
  program.sendSignal(signo);
  std::fwrite(all.data() + half, 1, all.size() - half, fifo);
  std::fclose(fifo);
  RunResult result = program.wait();
  EXPECT_TRUE(appeared) << "no new file during the load";
  return result;
}

TEST_F(DataFileReplaceTest, InterruptedLoadLeavesTheOldDataFile) {
  PipeSignalIgnored pipe_signal_ignored;
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    writeFile(query_file(), kQueries);
    writeFile(data_file(), kOldData);
    RunResult const r = interruptedRun(root_.path(), signo, {});
    EXPECT_EQ(r.signal, signo);
    EXPECT_EQ(readFile(data_file()), kOldData);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// Started as nohup starts it, the program goes on through a SIGHUP.
TEST_F(DataFileReplaceTest, IgnoredHangUpStaysIgnored) {
  PipeSignalIgnored pipe_signal_ignored;
  Reference const reference = referenceRun(students(6000), kQueries);
  writeFile(query_file(), kQueries);
  writeFile(data_file(), kOldData);
  RunOptions nohup;
  nohup.ignored_signals = {SIGHUP};
  RunResult const r = interruptedRun(root_.path(), SIGHUP, nohup);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == reference.result.out) << "output differs";
  EXPECT_TRUE(readFile(data_file()) == reference.data) << "data file differs";
  EXPECT_EQ(namesIn(root_.path()), threeFiles());
}

// The link stays, and the file at its end is replaced: the new file is made
// beside that file, in the link's target directory.
TEST_F(DataFileReplaceTest, SymbolicLinkStaysALink) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  struct Case {
    char const* what;
    std::vector<std::pair<char const*, char const*>> links;  // name, text
    bool target_present;
  } const cases[] = {
      {"link to a data file", {{"AcessoDireto.dsk", "store/real.dsk"}}, true},
      {"link to a link",
       {{"AcessoDireto.dsk", "store/link.dsk"}, {"store/link.dsk", "real.dsk"}},
       true},
      {"link to nothing yet", {{"AcessoDireto.dsk", "store/real.dsk"}}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    fs::remove_all(root_ / "store");
    fs::create_directory(root_ / "store");
    writeInputs(input);
    std::set<std::string> store;
    for (auto const& link : c.links) {
      fs::create_symlink(link.second, root_ / link.first);
      if (link.first != std::string("AcessoDireto.dsk")) {
        store.insert(fs::path(link.first).filename().string());
      }
    }
    store.insert("real.dsk");
    if (c.target_present) writeFile(root_ / "store/real.dsk", kOldData);
    RunResult const r = runProgram(work());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, reference.result.out);
    for (auto const& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(root_ / link.first)) << link.first;
      EXPECT_EQ(fs::read_symlink(root_ / link.first), link.second);
    }
    EXPECT_TRUE(readFile(root_ / "store/real.dsk") == reference.data);
    EXPECT_EQ(namesIn(root_ / "store"), store);
    std::set<std::string> root = threeFiles();
    root.insert("store");
    EXPECT_EQ(namesIn(root_.path()), root);
  }
}

TEST_F(DataFileReplaceTest, PermissionBitsAreKept) {
  for (fs::perms mode :
       {fs::perms(0640), fs::perms(0604), fs::perms(0600), fs::perms(0666)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    writeInputs(students(4));
    writeFile(data_file(), kOldData);
    fs::permissions(data_file(), mode);
    RunResult const r = runProgram(work());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::status(data_file()).permissions(), mode);
    EXPECT_EQ(fs::file_size(data_file()), 2u * 268);
  }
}

// Where no new file can be made beside the data file, the data file is
// written in place, as it always was.
TEST_F(DataFileReplaceTest, DirectoryClosedToNewFilesIsWrittenInPlace) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  writeInputs(input);
  fs::create_directory(root_ / "store");
  writeFile(root_ / "store/real.dsk", kOldData);
  fs::create_symlink("store/real.dsk", data_file());
  RunResult r;
  {
    ClosedDirectory closed(root_ / "store");
    if (!closed.closed()) GTEST_SKIP() << "the directory cannot be closed here";
    r = runProgram(work());
  }
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, reference.result.out);
  EXPECT_TRUE(readFile(root_ / "store/real.dsk") == reference.data);
  EXPECT_EQ(namesIn(root_ / "store"), std::set<std::string>{"real.dsk"});
}

// A device is written in place, as it always was: nothing is made in /dev
// and nothing is renamed over the device.
TEST_F(DataFileReplaceTest, DeviceAsTheDataFileIsWrittenInPlace) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, "");
  writeInputs(input, "");
  fs::create_symlink("/dev/null", data_file());
  RunResult const r = runProgram(work());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, reference.result.out);
  EXPECT_EQ(fs::read_symlink(data_file()), "/dev/null");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (std::string const& name : namesIn("/dev")) {
    EXPECT_NE(name.rfind("null.", 0), 0u) << name;
  }
}

// An address-space limit that the program's libraries fit in but its
// buffers do not. Each run either ends well or fails for want of memory
// with the old data file whole; at least one of them fails.
TEST_F(DataFileReplaceTest, OutOfMemoryLeavesTheOldDataFile) {
  if (kReservesAddressSpace)
    GTEST_SKIP() << "a sanitizer needs far more address space";
  if (std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr) {
    GTEST_SKIP() << "the wrapper needs far more address space";
  }
  std::string const input = students(30000);  // more than a block of data
  Reference const reference = referenceRun(input, kQueries);
  int failures = 0;
  for (std::uint64_t mib : {6u, 7u, 8u}) {
    SCOPED_TRACE(mib);
    writeInputs(input);
    writeFile(data_file(), kOldData);
    RunOptions limited;
    limited.address_space_limit = mib << 20;
    RunResult const r = runProgram(work(), limited);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
    if (r.status == 0) {
      EXPECT_TRUE(readFile(data_file()) == reference.data);
      continue;
    }
    ++failures;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "acesso-direto: out of memory\n");
    EXPECT_EQ(readFile(data_file()), kOldData);
  }
  EXPECT_GT(failures, 0) << "no limit starved the program";
}

// Two runs in one tree at once each list from a whole data file: the other
// run's data file only ever replaces it whole.
TEST_F(DataFileReplaceTest, TwoRunsAtOnceBothListWell) {
  std::string const input = students(20000);
  Reference const reference = referenceRun(input, kQueries);
  fs::create_directory(root_ / "work2");
  writeInputs(input);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    StartedProgram first(work());
    StartedProgram second(root_ / "work2");
    for (RunResult const& r : {first.wait(), second.wait()}) {
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.out == reference.result.out) << "listing differs";
      EXPECT_EQ(r.err, reference.result.err);
    }
    EXPECT_TRUE(readFile(data_file()) == reference.data) << "data file differs";
    std::set<std::string> names = threeFiles();
    names.insert("work2");
    ASSERT_EQ(namesIn(root_.path()), names);
  }
}
#endif

}  // namespace
