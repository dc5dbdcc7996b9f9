// SPDX-License-Identifier: MIT
// The data file's replacement, run in temporary trees: the name holds the
// old data file, whole, until the new one is whole; a failed, interrupted or
// starved load leaves the old one and nothing beside it; links, owners,
// permission bits and devices are kept; the data file is never an input
// file; and the listing reads the file that its own load wrote.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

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

#include "io/output_buffer.h"
#include "program_runner.h"
#include "program_tree.h"
#include "reachable_program.h"
#include "sanitizers.h"
#include "test_files.h"

namespace acesso {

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
    char const* role;
  } const cases[] = {
      {"symbolic link to the student file", true, "TORVA32.txt",
       "student file"},
      {"symbolic link to the query file", true, "TORVA33.TXT", "query file"},
      {"hard link to the student file", false, "TORVA32.txt", "student file"},
      {"hard link to the query file", false, "TORVA33.TXT", "query file"},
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
    EXPECT_EQ(r.err, std::string("acesso-direto: the data file "
                                 "../AcessoDireto.dsk is the same file as "
                                 "the ") +
                         c.role + " ../" + c.input + "\n");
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
// With SIGXFSZ at its default action, as a shell leaves it, the program
// ignores it during the load, so that the limit is a failed write there too.
TEST_F(DataFileReplaceTest, FailedLoadLeavesTheOldDataFile) {
  struct Case {
    char const* what;
    bool old_present;
    bool file_size_signal;
  } const cases[] = {
      {"old data file", true, false},
      {"no data file", false, false},
      {"old data file, SIGXFSZ at its default", true, true},
      {"no data file, SIGXFSZ at its default", false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    writeInputs(students(2000));  // 667 buckets, 178,756 bytes
    if (c.old_present) writeFile(data_file(), kOldData);
    RunOptions limited;
    limited.file_size_limit = 100000;
    limited.file_size_signal = c.file_size_signal;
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

// A file-size limit on standard output during the listing, with SIGXFSZ at
// its default action: the write that crosses it fails, and the data file is
// the new one, whole. The limit holds for the data file too, which is why
// the load here is one bucket and the listing many.
TEST_F(DataFileReplaceTest, FileSizeLimitInTheListingIsAWriteError) {
  std::string queries;
  for (int n = 0; n < 50; ++n) queries += "1 1\n";
  std::string const input = students(1);
  Reference const reference = referenceRun(input, queries);
  std::uint64_t const limit = 1000;
  ASSERT_LT(reference.data.size(), limit);
  ASSERT_GT(reference.result.out.size(), limit);
  writeInputs(input, queries);
  writeFile(data_file(), kOldData);
  RunOptions limited;
  limited.file_size_limit = limit;
  limited.file_size_signal = true;
  RunResult const r = runProgram(work(), limited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, reference.result.out.substr(0, limit));
  EXPECT_EQ(r.err, "acesso-direto: standard output: File too large\n");
  EXPECT_TRUE(readFile(data_file()) == reference.data) << "data file differs";
  EXPECT_EQ(namesIn(root_.path()), threeFiles());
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

// Every signal whose default action ends the program, those that the
// processor raises on a fault included, ends it as before and leaves the old
// data file alone.
TEST_F(DataFileReplaceTest, InterruptedLoadLeavesTheOldDataFile) {
  PipeSignalIgnored pipe_signal_ignored;
  std::vector<int> const signals = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
      SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM,
      SIGTERM,   SIGXCPU, SIGSYS,  SIGPROF, SIGVTALRM,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPOLL
      SIGPOLL,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  bool const wrapped = std::getenv("ACESSO_PROGRAM_WRAPPER") != nullptr;
  for (int signo : signals) {
    SCOPED_TRACE(signo);
    // valgrind itself fails an assertion on a SIGSYS sent from outside,
    // and on a fault's signal (SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV)
    // sent from outside while another thread of the program waits in a
    // system call (its client_syscall assertion); it takes SIGSTKFLT's
    // default action for ignoring it. The runs without valgrind send them
    // all.
    bool valgrind_mishandles = signo == SIGSYS || signo == SIGILL ||
                               signo == SIGTRAP || signo == SIGBUS ||
                               signo == SIGFPE || signo == SIGSEGV;
#ifdef SIGSTKFLT
    valgrind_mishandles = valgrind_mishandles || signo == SIGSTKFLT;
#endif
    if (wrapped && valgrind_mishandles) continue;
    // qemu-user takes a fault's signal sent from outside to a program with
    // more than one thread for a fault of its own, and ends with SIGSEGV.
    bool const fault_signal = signo == SIGILL || signo == SIGTRAP ||
                              signo == SIGBUS || signo == SIGFPE ||
                              signo == SIGSEGV;
    if (underQemu() && fault_signal) continue;
    // A sanitizer handles the faults itself, and the program leaves a
    // signal that something else handles to it.
    if (kSanitizerTakesSignals &&
        (signo == SIGSEGV || signo == SIGBUS || signo == SIGFPE)) {
      continue;
    }
    if (kSanitizerRunsHandlersAtOnce && (signo == SIGILL || signo == SIGTRAP ||
                                         signo == SIGABRT || signo == SIGSYS)) {
      continue;
    }
    writeFile(query_file(), kQueries);
    writeFile(data_file(), kOldData);
    RunResult const r = interruptedRun(root_.path(), signo, {});
    EXPECT_EQ(r.signal, signo);
    EXPECT_EQ(readFile(data_file()), kOldData);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// The program ignores SIGPIPE from its start, so that a broken standard
// output is a failed write: the signal ends no load.
TEST_F(DataFileReplaceTest, PipeSignalDuringTheLoadIsIgnored) {
  PipeSignalIgnored pipe_signal_ignored;
  Reference const reference = referenceRun(students(6000), kQueries);
  writeFile(query_file(), kQueries);
  writeFile(data_file(), kOldData);
  RunResult const r = interruptedRun(root_.path(), SIGPIPE, {});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == reference.result.out) << "output differs";
  EXPECT_TRUE(readFile(data_file()) == reference.data) << "data file differs";
  EXPECT_EQ(namesIn(root_.path()), threeFiles());
}

// A base name of 250 bytes leaves no room for a name made from it, but the
// new file's own name is short: the old file stays whole.
TEST_F(DataFileReplaceTest, InterruptedLoadKeepsADataFileOfALongName) {
  PipeSignalIgnored pipe_signal_ignored;
  std::string const name(250, 'd');
  writeFile(query_file(), kQueries);
  writeFile(root_ / name, kOldData);
  RunOptions options;
  options.args = {"--data=../" + name};
  RunResult const r = interruptedRun(root_.path(), SIGINT, options);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(readFile(root_ / name), kOldData);
  EXPECT_EQ(
      namesIn(root_.path()),
      (std::set<std::string>{name, "TORVA32.txt", "TORVA33.TXT", "work"}));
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

#ifdef __linux__
// An append-only directory lets a new file be made but neither renamed nor
// removed, and an append-only file cannot be renamed over: the load finds
// that out before it makes anything, and refuses, the old file whole and
// nothing left beside it.
TEST_F(DataFileReplaceTest, AppendOnlyDirectoryIsRefusedBeforeTheLoad) {
  fs::path const store = root_ / "store";
  fs::path const data = store / "AcessoDireto.dsk";
  struct Case {
    char const* what;
    bool old_file;
    fs::path append_only;  // what chattr +a is given
    char const* reason;
  } const cases[] = {
      {"directory, old data file there", true, store,
       "its directory is append-only: a new file made there could neither "
       "take the name nor be removed again"},
      {"directory, no data file yet", false, store,
       "its directory is append-only: a new file made there could neither "
       "take the name nor be removed again"},
      {"the data file", true, data,
       "it is append-only: no new file can be renamed over it"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(students(4));
    fs::create_directory(store);
    if (c.old_file) writeFile(data, kOldData);
    std::string const quoted = " '" + c.append_only.string() + "'";
    if (std::system(("chattr +a" + quoted + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr +a is refused here";
    }
    RunOptions options;
    options.args = {"--data=../store/AcessoDireto.dsk"};
    RunResult const r = runProgram(work(), options);
    std::size_t const names = namesIn(store).size();
    int const cleared = std::system(("chattr -a" + quoted).c_str());
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("acesso-direto: ../store/AcessoDireto.dsk: ") +
                         c.reason + ": Operation not permitted\n");
    EXPECT_EQ(names, c.old_file ? 1u : 0u);
    if (c.old_file) {
      EXPECT_EQ(readFile(data), kOldData);
    }
    fs::remove_all(store);
  }
}

// A data file bound over its name (a single file mounted, as a container's
// volume is) is on its directory's device but is a mount point of its own,
// over which nothing can be renamed: the load refuses it before it reads a
// student, and says what to do.
TEST_F(DataFileReplaceTest, DataFileThatIsAMountPointIsRefusedBeforeTheLoad) {
  writeInputs(students(4));
  writeFile(root_ / "volume.dsk", kOldData);
  writeFile(data_file(), "");
  if (mount((root_ / "volume.dsk").c_str(), data_file().c_str(), nullptr,
            MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "no file can be bound here";
  }
  RunResult const r = runProgram(work());
  std::string const bound = readFile(data_file());
  umount2(data_file().c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "acesso-direto: ../AcessoDireto.dsk: it is a mount point, and no "
            "new file can be renamed over it; give --data another name, or "
            "mount a directory and keep the file in it: Device or resource "
            "busy\n");
  EXPECT_EQ(bound, kOldData);
  EXPECT_EQ(readFile(root_ / "volume.dsk"), kOldData);
  EXPECT_EQ(namesIn(root_.path()).size(), threeFiles().size() + 1);
}
#endif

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
// buffers do not: the smallest in which this build of the program starts
// and reads its arguments, and a little more. Each run either ends well or
// fails for want of memory with the old data file whole, or with the new
// one whole when only the listing ran short; at least one of them fails.
TEST_F(DataFileReplaceTest, OutOfMemoryLeavesTheOldDataFile) {
  if (std::string const why = whyNoAddressSpaceLimit(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::uint64_t const starts = startingAddressSpace();
  ASSERT_GT(starts, 0u) << "the program starts in no address space";
  std::string const input = students(30000);  // more than a block of data
  Reference const reference = referenceRun(input, kQueries);
  int failures = 0;
  for (std::uint64_t kib : {256u, 1024u, 2048u, 4096u}) {
    SCOPED_TRACE(std::to_string(starts >> 10) + " KiB + " +
                 std::to_string(kib) + " KiB");
    writeInputs(input);
    writeFile(data_file(), kOldData);
    RunOptions limited;
    limited.address_space_limit = starts + (kib << 10);
    RunResult const r = runProgram(work(), limited);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
    if (r.status == 0) {
      EXPECT_TRUE(readFile(data_file()) == reference.data);
      continue;
    }
    ++failures;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "acesso-direto: out of memory\n");
    std::string const data = readFile(data_file());
    if (data != kOldData) {
      EXPECT_TRUE(data == reference.data) << "neither the old nor the new";
    }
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

// The user that owns the old files in the cases below: not root, and with
// no need of an entry in the system's user list.
constexpr int kOwner = 65534;  // nobody:nogroup on Debian

struct Ownership {
  unsigned long long owner;
  unsigned long long group;
  unsigned mode;
};

Ownership ownershipOf(fs::path const& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("stat");
  return {st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
}

void setOwnership(fs::path const& path, Ownership const& to) {
  if (chown(path.c_str(), static_cast<uid_t>(to.owner),
            static_cast<gid_t>(to.group)) != 0 ||
      chmod(path.c_str(), static_cast<mode_t>(to.mode)) != 0) {
    throw std::runtime_error("cannot set the owner of " + path.string());
  }
}

// The new file has the old one's owner, group and permission bits, but
// never a setuid, setgid or sticky bit.
TEST_F(DataFileReplaceTest, OwnerAndModeFollowTheFileReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  struct Case {
    char const* what;
    Ownership old_file;
    Ownership expected;
  } const cases[] = {
      {"another user's 0640", {kOwner, kOwner, 0640}, {kOwner, kOwner, 0640}},
      {"root's with a group", {0, kOwner, 0604}, {0, kOwner, 0604}},
      {"setuid, setgid and sticky",
       {kOwner, kOwner, 07777},
       {kOwner, kOwner, 0777}},
      {"root's 06755", {0, 0, 06755}, {0, 0, 0755}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(students(4));
    writeFile(data_file(), kOldData);
    setOwnership(data_file(), c.old_file);
    RunResult const r = runProgram(work());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(data_file()), 2u * 268);
    Ownership const now = ownershipOf(data_file());
    EXPECT_EQ(now.owner, c.expected.owner);
    EXPECT_EQ(now.group, c.expected.group);
    EXPECT_EQ(now.mode, c.expected.mode);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
  }
}

// Run as another user, in a tree that user may write in: a data file that
// the user could not open for writing is refused before anything is
// written; one that the user may write is replaced, and keeps its group.
// Where the user may not give the group, the file is in the user's, whose
// members get what others had, never the old group's right.
TEST_F(DataFileReplaceTest, DataFileTheUserMayNotWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "root runs the program as another user";
  if (std::string const why = whyOthersCannotReach(root_.path().parent_path());
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  fs::permissions(root_.path(), fs::perms(0777));
  struct Case {
    char const* what;
    Ownership old_file;
    bool refused;
    unsigned long long group_after;  // the user belongs to kOwner alone
    unsigned mode_after;
  } const cases[] = {
      {"0444, the user's own", {kOwner, kOwner, 0444}, true, kOwner, 0444},
      {"0644, root's", {0, 0, 0644}, true, 0, 0644},
      {"0664, the user's group's", {0, kOwner, 0664}, false, kOwner, 0664},
      {"0600, the user's own, root's group",
       {kOwner, 0, 0600},
       false,
       kOwner,
       0600},
      {"0660, the user's own, root's group",
       {kOwner, 0, 0660},
       false,
       kOwner,
       0600},
      {"0674, the user's own, root's group",
       {kOwner, 0, 0674},
       false,
       kOwner,
       0644},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(input);
    writeFile(data_file(), kOldData);
    setOwnership(data_file(), c.old_file);
    RunOptions as_user;
    as_user.user = kOwner;
    as_user.group = kOwner;
    RunResult const r = runProgram(work(), as_user);
    EXPECT_EQ(namesIn(root_.path()), threeFiles());
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "acesso-direto: ../AcessoDireto.dsk: Permission denied\n"
                "acesso-direto: name another data file with --data FILE\n");
      EXPECT_EQ(readFile(data_file()), kOldData);
      EXPECT_EQ(ownershipOf(data_file()).mode, c.old_file.mode);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == reference.result.out) << "output differs";
    EXPECT_TRUE(readFile(data_file()) == reference.data) << "data differs";
    Ownership const now = ownershipOf(data_file());
    EXPECT_EQ(now.owner, static_cast<unsigned long long>(kOwner));
    EXPECT_EQ(now.group, c.group_after);
    EXPECT_EQ(now.mode, c.mode_after);
  }
}

// A query file that names the data file that the load is to make, by the
// same path, would be read as text once the data file is written: the run
// stops before the load, and nothing is made.
TEST_F(DataFileReplaceTest, QueryFileThatIsTheDataFileToBeStopsTheRun) {
  struct Case {
    char const* data;
    char const* queries;
  } const cases[] = {
      {"../Q", "../Q"},
      {"../Q", ".././Q"},
      {"../work/../Q", "../Q"},
  };
  writeInputs(students(10));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.queries);
    RunOptions same;
    same.args = {std::string("--data=") + c.data,
                 std::string("--queries=") + c.queries};
    RunResult const r = runProgram(work(), same);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("acesso-direto: the data file ") + c.data +
                         " is the same file as the query file " + c.queries +
                         "\n");
    EXPECT_EQ(namesIn(root_.path()),
              (std::set<std::string>{"TORVA32.txt", "TORVA33.TXT", "work"}));
  }
}

// What a run gives with /dev/null as its data file: every pair a miss.
Reference nullDataRun(std::string const& student_file) {
  TempDir root;
  fs::create_directory(root / "work");
  writeFile(root / "TORVA32.txt", student_file);
  writeFile(root / "TORVA33.TXT", kQueries);
  RunOptions null_data;
  null_data.args = {"--data=/dev/null"};
  Reference reference;
  reference.result = runProgram(root / "work", null_data);
  return reference;
}

// Reads descriptor to its end on a thread of its own, so that the program
// never waits for the test to read.
class Drain {
 public:
  explicit Drain(int fd)
      : thread_([this, fd] {
          char buffer[65536];
          for (;;) {
            ssize_t const n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes_.append(buffer, static_cast<std::size_t>(n));
          }
          close(fd);
        }) {}
  ~Drain() {
    if (thread_.joinable()) thread_.join();
  }
  Drain(Drain const&) = delete;
  Drain& operator=(Drain const&) = delete;

  std::string const& bytes() {
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  std::string bytes_;
  std::thread thread_;
};

// Run A has put its data file in place and waits to write its listing to a
// pipe that nobody reads yet (its echo fits in the pipe; the listing is
// larger than the output's buffer and the pipe together) when run B
// replaces the data file with other records: A then lists its own.
TEST_F(DataFileReplaceTest, ListingReadsTheFileThatItsOwnLoadWrote) {
  // Bucket 3000 lies past the first run's 100 buckets, within the second's
  // 6667; the many lookups of bucket 1 come before it.
  std::string queries;
  for (int i = 0; i < 20000; ++i) queries += "1 1\n";
  queries += "1 3000\n";
  std::string const first_input = students(300);
  Reference const first_reference = referenceRun(first_input, queries);
  // Its echo, a few bytes longer a line, fits in a pipe.
  ASSERT_LT(first_input.size(), std::size_t{1} << 15);
  ASSERT_GT(first_reference.result.out.size(),
            OutputBuffer::kDefaultSize + (std::size_t{1} << 16));
  writeFile(root_ / "A.txt", first_input);
  writeInputs(students(20000), queries);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  RunOptions first;
  first.args = {"--students=../A.txt"};
  first.stdout_fd = ends[1];
  StartedProgram a(work(), first);
  close(ends[1]);
  auto const deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool in_place = false;
  while (!in_place && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::error_code none_yet;
    in_place = fs::exists(data_file(), none_yet) &&
               readFile(data_file()) == first_reference.data;
  }
  ASSERT_TRUE(in_place) << "the first load did not end";
  fs::create_directory(root_ / "work2");
  RunResult const b = runProgram(root_ / "work2");
  EXPECT_EQ(b.status, 0);
  EXPECT_FALSE(readFile(data_file()) == first_reference.data);
  Drain drain(ends[0]);
  RunResult const r = a.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(drain.bytes() == first_reference.result.out)
      << "the listing is not of the first load";
  EXPECT_EQ(r.err, first_reference.result.err);
}

// A name that is no path but an open pipe is written in place, as devices
// are; the listing finds no bucket there, and every pair is a miss. The pipe
// holds the buckets, then the echo and the listing.
TEST_F(DataFileReplaceTest, PipeNamedByADescriptorIsWrittenInPlace) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  Reference const null_data = nullDataRun(input);
  for (char const* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    writeInputs(input);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    Drain drain(ends[0]);
    RunOptions to_pipe;
    to_pipe.args = {std::string("--data=") + name};
    to_pipe.stdout_fd = ends[1];
    StartedProgram program(work(), to_pipe);
    close(ends[1]);
    RunResult const r = program.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, null_data.result.err);
    EXPECT_TRUE(drain.bytes() == reference.data + null_data.result.out)
        << "the pipe holds other bytes";
    EXPECT_EQ(namesIn(root_.path()),
              (std::set<std::string>{"TORVA32.txt", "TORVA33.TXT", "work"}));
  }
}

// A FIFO is written in place for whoever reads it; the listing then opens
// it without waiting for a writer, and finds no bucket there.
TEST_F(DataFileReplaceTest, FifoAsTheDataFileIsWrittenAndListedAsEmpty) {
  std::string const input = students(10);
  Reference const reference = referenceRun(input, kQueries);
  Reference const null_data = nullDataRun(input);
  writeInputs(input);
  makeFifo(data_file());
  StartedProgram program(work());
  int const fd = open(data_file().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Drain drain(fd);
  EXPECT_TRUE(drain.bytes() == reference.data) << "the FIFO got other bytes";
  ASSERT_TRUE(program.endsWithin(30)) << "the listing waits on the FIFO";
  RunResult const r = program.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, null_data.result.out);
  EXPECT_EQ(r.err, null_data.result.err);
  EXPECT_TRUE(fs::is_fifo(data_file()));
  EXPECT_EQ(namesIn(root_.path()), threeFiles());
}
#endif

}  // namespace

}  // namespace acesso
