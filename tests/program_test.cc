// SPDX-License-Identifier: MIT
// The whole program, run in a temporary tree: <root>/work is its working
// directory, so its "../" files are <root>/TORVA32.txt and the others.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/output_buffer.h"
#include "load/load_pipeline.h"
#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The system's reason when a file name names a directory. A POSIX system
// opens it and then refuses the read or the write; Windows refuses the open.
#ifdef _WIN32
constexpr char kDirectoryReason[] = "Permission denied";
#else
constexpr char kDirectoryReason[] = "Is a directory";
#endif

// The n-th invented student (from 1): a record line and its text form.
std::string line(int n) {
  return recordLine("20" + std::to_string(10000 + n),
                    "Aluno " + std::to_string(n), "Rua " + std::to_string(n),
                    static_cast<char>('0' + n % 10));
}
std::string text(int n) {
  return "20" + std::to_string(10000 + n) + " " +
         pad("Aluno " + std::to_string(n), 32) + " " +
         pad("Rua " + std::to_string(n), 32) + " " + std::to_string(n % 10);
}

std::string lines(int first, int last, char const* end = "\n") {
  std::string all;
  for (int n = first; n <= last; ++n) all += line(n) + end;
  return all;
}
std::string echo(int first, int last) {
  std::string all;
  for (int n = first; n <= last; ++n) all += text(n) + "\n";
  return all;
}

// The 88 bytes that slot index i of bucket b (from 1) takes in a data file.
std::string slotBytes(std::string const& data, int b, int i) {
  return data.substr(static_cast<std::size_t>(b - 1) * 268 + 4 +
                         static_cast<std::size_t>(i) * 88,
                     88);
}

// The stored form expected for a record line l of period p: status 1, zero
// header word, the three fields NUL-filled, zero alignment bytes, periodo.
std::string storedSlot(std::string const& l, int p, int status = 1) {
  std::string slot(88, '\0');
  slot[0] = static_cast<char>(status);
  slot.replace(8, 7, l.substr(0, 7));
  slot.replace(16, 32, l.substr(7, 32));
  slot.replace(49, 32, l.substr(39, 32));
  slot[84] = static_cast<char>(p);
  return slot;
}

// The same for student n.
std::string storedSlot(int n, int status = 1) {
  return storedSlot(line(n), n % 10, status);
}

std::string emptySlot() {
  std::string slot(88, '\0');
  slot.replace(8, 7, "ZZZZZZZ");
  return slot;
}

RunOptions withInput(std::string input) {
  RunOptions options;
  options.input = std::move(input);
  return options;
}

class ProgramTest : public ProgramTree {
 protected:
  RunResult run(std::string const& students, std::string const& queries,
                RunOptions const& options = {}) {
    writeFile(student_file(), students);
    writeFile(query_file(), queries);
    return runProgram(work(), options);
  }
};

TEST_F(ProgramTest, LoadsEchoesAndLists) {
  RunResult const r = run(lines(1, 7), "1 1\n3 2\n1 3\n2 3\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, echo(1, 7) + "\n" + heading(1, 1) + text(1) + " \n" +
                       heading(2, 3) + text(6) + " \n" + heading(3, 1) +
                       text(7) + " \n" + heading(3, 2) + " \n");
  std::string const data = readFile(data_file());
  ASSERT_EQ(data.size(), 3u * 268);
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(slotBytes(data, (n + 2) / 3, (n - 1) % 3), storedSlot(n));
  }
  // The seventh record is stored in a last bucket of its own; its unused
  // slots hold empty records, not those of the bucket before.
  EXPECT_EQ(slotBytes(data, 3, 0), storedSlot(7));
  EXPECT_EQ(slotBytes(data, 3, 1), emptySlot());
  EXPECT_EQ(slotBytes(data, 3, 2), emptySlot());
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(data.substr(b * 268, 4), std::string(4, '\0'));  // reserved
  }
  // Bucket 2 starts at byte 268; its slot 3 has matricula at byte 456.
  EXPECT_EQ(data.substr(456, 7), line(6).substr(0, 7));
}

TEST_F(ProgramTest, DataFileSizeFollowsTheRecordCount) {
  struct Case {
    int records;
    std::size_t buckets;
  } const cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {10, 4}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.records);
    RunResult const r = run(lines(1, c.records), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, echo(1, c.records) + "\n");
    EXPECT_EQ(fs::file_size(data_file()), c.buckets * 268);
  }
}

TEST_F(ProgramTest, StopsAtTheFirstEmptyLine) {
  struct Case {
    char const* what;
    std::string separator;
  } const cases[] = {
      {"empty line", "\n"},
      {"CR only", "\r\n"},
      {"NUL first", std::string("\0rest of line\n", 14)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult const r = run(lines(1, 6) + c.separator + lines(7, 9), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, echo(1, 6) + "\n");
    EXPECT_EQ(r.err,
              "acesso-direto: ../TORVA32.txt:7: the records end at this empty "
              "line; 3 lines after it are not loaded\n");
    EXPECT_EQ(fs::file_size(data_file()), 2u * 268);
  }
}

TEST_F(ProgramTest, LineEndsDoNotChangeTheRecords) {
  RunResult const lf = run(lines(1, 5), "1 2\n");
  std::string const lf_data = readFile(data_file());
  std::string last_without_end = lines(1, 5);
  last_without_end.pop_back();
  for (std::string const& students : {lines(1, 5, "\r\n"), last_without_end,
                                      lines(1, 4, "\r\n") + line(5) + "\r"}) {
    RunResult const r = run(students, "1 2\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, lf.out);
    EXPECT_EQ(readFile(data_file()), lf_data);
  }
}

TEST_F(ProgramTest, OddLinesBecomeRecordsAndLoseNothing) {
  std::string const huge = line(2) + std::string(150000, 'x');
  std::string const students = "12345\n" + huge + "\n" + line(3) + "tail\n" +
                               std::string("abc\0def\n", 8) + line(4) + "\n";
  RunResult const r = run(students, "1 1 2 1 3 1 1 2 2 2");
  EXPECT_EQ(r.status, 0);
  // The short lines are named; the long ones load their columns silently.
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA32.txt:1: only 5 characters: the fields "
            "from column 5 on load empty\n"
            "acesso-direto: ../TORVA32.txt:4: only 3 characters: the fields "
            "from column 3 on load empty\n");
  std::string const echoed = "12345   0\n" + text(2) + "\n" + text(3) + "\n" +
                             "abc   0\n" + text(4) + "\n";
  EXPECT_EQ(r.out, echoed + "\n" + heading(1, 1) + "12345   0 \n" +
                       heading(1, 2) + text(2) + " \n" + heading(1, 3) +
                       text(3) + " \n" + heading(2, 1) + "abc   0 \n" +
                       heading(2, 2) + text(4) + " \n");
  EXPECT_EQ(fs::file_size(data_file()), 2u * 268);
}

TEST_F(ProgramTest, EmptyMarkerEchoesEmptyButIsStored) {
  std::string const students =
      line(1) + "\n" + recordLine("ZZZZZZZ", "Oculto", "Rua Z", '1') + "\n";
  RunResult const r = run(students, "2 1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text(1) + "\n\n\n" + heading(1, 2) + " \n");
  EXPECT_EQ(readFile(data_file()).substr(4 + 88 + 8, 14),
            std::string("ZZZZZZZ\0Oculto", 14));
}

TEST_F(ProgramTest, ListingHandlesMissesAndGoesOn) {
  RunResult const r = run(lines(1, 3), "1 2 1 1 5 1 2 0 2 1 9");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, echo(1, 3) + "\n" + heading(2, 1) + " \n" + heading(1, 1) +
                       text(1) + " \n" + heading(1, 5) + " \n" + heading(0, 2) +
                       " \n" + heading(1, 2) + text(2) + " \n");
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA33.TXT:1: Bucket 2 Slot 1: the data file "
            "ends before this bucket\n"
            "acesso-direto: ../TORVA33.TXT:1: Bucket 1 Slot 5: slot numbers "
            "are 1 to 3\n"
            "acesso-direto: ../TORVA33.TXT:1: Bucket 0 Slot 2: bucket numbers "
            "start at 1\n"
            "acesso-direto: ../TORVA33.TXT:1: a single number at the end has "
            "no pair and is ignored\n");
}

// Each miss's line names the query file as the user gave it and the line on
// which the pair's first number begins, wherever its second number stands.
TEST_F(ProgramTest, MissLinesNameTheQueryFileAndTheLineOfTheirPair) {
  std::string const past = ": the data file ends before this bucket\n";
  std::string const slots = ": slot numbers are 1 to 3\n";
  struct Case {
    char const* what;
    std::vector<std::string> args;
    std::string queries;  // in the query file, or on standard input
    std::string err;
  } const cases[] = {
      {"pairs on one line",
       {},
       "1 1 1 2 4 1\n",
       "acesso-direto: ../TORVA33.TXT:1: Bucket 2 Slot 1" + past +
           "acesso-direto: ../TORVA33.TXT:1: Bucket 1 Slot 4" + slots},
      {"a pair across lines",
       {},
       "1 1\n1\n\n2\n",
       "acesso-direto: ../TORVA33.TXT:2: Bucket 2 Slot 1" + past},
      {"a line that ends inside a pair",
       {},
       "1 1 2\n2\n4 1",
       "acesso-direto: ../TORVA33.TXT:1: Bucket 2 Slot 2" + past +
           "acesso-direto: ../TORVA33.TXT:3: Bucket 1 Slot 4" + slots},
      {"blank lines and CR LF",
       {},
       "1 1\r\n\r\n  \t\r\n5 1\r\n",
       "acesso-direto: ../TORVA33.TXT:4: Bucket 1 Slot 5" + slots},
      {"a query file named",
       {"--queries", "../consultas.txt"},
       "\n1 7",
       "acesso-direto: ../consultas.txt:2: Bucket 7 Slot 1" + past},
      {"standard input",
       {"--queries", "-"},
       "\n\n\n1 7\n",
       "acesso-direto: standard input:4: Bucket 7 Slot 1" + past},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(student_file(), lines(1, 3));
    RunOptions options;
    options.args = c.args;
    if (c.args.empty()) {
      writeFile(query_file(), c.queries);
    } else if (c.args.back() == "-") {
      options.input = c.queries;
    } else {
      writeFile(work() / c.args.back(), c.queries);
    }
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

// The query file's layout does not change the listing: any white space
// between the numbers, and the first non-number or odd number ends it (the
// warnings about those are tested with the other warnings).
TEST_F(ProgramTest, QueryFileLayoutsGiveTheSameListing) {
  std::string const listing = echo(1, 6) + "\n" + heading(2, 3) + text(6) +
                              " \n" + heading(1, 1) + text(1) + " \n";
  struct Case {
    char const* what;
    std::string queries;
    std::string expected;
  } const cases[] = {
      {"one line", "3 2 1 1", listing},
      {"a pair a line", "3 2\n1 1\n", listing},
      {"a number a line", "3\n2\n1\n1", listing},
      {"tabs and CR LF", "\t3\t2\r\n1\t1\r\n", listing},
      {"odd count", "3 2 1 1 2", listing},
      {"text in the middle", "3 2 1 1 dois 2 2", listing},
      {"empty", "", echo(1, 6) + "\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult const r = run(lines(1, 6), c.queries);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST_F(ProgramTest, FewerThanThreeRecordsStillListAndEndWell) {
  RunResult const r = run(lines(1, 2), "2 1 3 1", withInput("\n\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, echo(1, 2) + "\n" + heading(1, 2) + text(2) + " \n" +
                       heading(1, 3) + " \n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ProgramTest, SameInputGivesTheSameDataFile) {
  run(lines(1, 8), "");
  std::string const first = readFile(data_file());
  run(lines(1, 8), "");
  EXPECT_EQ(readFile(data_file()), first);
}

// Failures: the status is 1 and one line on standard error names the file.
// A UTF-8 byte-order mark at the very start of the student file or the
// query file, as an editor writes one, is skipped, also from standard
// input; anywhere else it is a character of its line, U+FEFF, which the
// data file's Windows-1252 text cannot hold: it is stored as '?'.
TEST_F(ProgramTest, ByteOrderMarkAtTheStartIsSkipped) {
  std::string const mark = "\xef\xbb\xbf";
  std::string const listing =
      "\n" + std::string("Bucket 1 \t Slot 2 \n") + text(2) + " \n";
  // The second line's columns start three bytes late.
  std::string shifted = mark + line(2);
  shifted.resize(72);
  std::string const stored = "?" + shifted.substr(3);
  std::string const shifted_text = stored.substr(0, 7) + " " +
                                   stored.substr(7, 32) + " " +
                                   stored.substr(39, 32) + " 0";
  struct Case {
    char const* what;
    std::string students;
    std::string queries;
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } const cases[] = {
      {"both files",
       mark + lines(1, 2),
       mark + "2 1\n",
       {},
       "",
       echo(1, 2) + listing},
      {"the students from standard input",
       "",
       "2 1",
       {"--students=-"},
       mark + lines(1, 2),
       echo(1, 2) + listing},
      {"the queries from standard input",
       lines(1, 2),
       "",
       {"--queries=-"},
       mark + "2 1\n",
       echo(1, 2) + listing},
      {"the second line of the student file",
       line(1) + "\n" + shifted + "\n",
       "",
       {},
       "",
       echo(1, 1) + shifted_text + "\n\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions options = withInput(c.input);
    options.args = c.args;
    RunResult const r = run(c.students, c.queries, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
  // Inside the query file the mark is an item that is not a number.
  RunResult const r = run(lines(1, 2), "2 1 " + mark + "1 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, echo(1, 2) + listing);
  EXPECT_EQ(
      r.err.rfind("acesso-direto: ../TORVA33.TXT:1: reading stops at '", 0), 0u)
      << r.err;
}

TEST_F(ProgramTest, MissingStudentFileLeavesTheDataFileAlone) {
  writeFile(query_file(), "1 1");
  RunResult r = runProgram(work());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA32.txt: No such file or directory\n"
            "acesso-direto: name another student file with --students FILE\n");
  EXPECT_FALSE(fs::exists(data_file()));

  writeFile(data_file(), "old bytes");
  r = runProgram(work());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(data_file()), "old bytes");
}

TEST_F(ProgramTest, FilesThatAreDirectoriesFail) {
  struct Case {
    char const* what;
    fs::path (ProgramTest::*file)() const;
    std::string expected_out;
    std::string expected_err;
  } const cases[] = {
      {"student file", &ProgramTest::student_file, "",
       std::string("acesso-direto: ../TORVA32.txt: ") + kDirectoryReason +
           "\nacesso-direto: name another student file with --students "
           "FILE\n"},
      {"data file", &ProgramTest::data_file, "",
       std::string("acesso-direto: ../AcessoDireto.dsk: ") + kDirectoryReason +
           "\nacesso-direto: name another data file with --data FILE\n"},
      // The query file is opened, and read, before the load.
      {"query file", &ProgramTest::query_file, "",
       std::string("acesso-direto: ../TORVA33.TXT: ") + kDirectoryReason +
           "\nacesso-direto: name another query file with --queries FILE\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    fs::create_directory(root / "work");
    writeFile(root / "TORVA32.txt", lines(1, 3));
    writeFile(root / "TORVA33.TXT", "1 1");
    fs::path const target = root.path() / (this->*c.file)().filename();
    fs::remove(target);
    fs::create_directory(target);
    RunResult const r = runProgram(root / "work");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.expected_out);
    EXPECT_EQ(r.err, c.expected_err);
  }
}

// The query file is opened before the load: one that cannot be opened ends
// the run before anything is echoed, and the data file from before stays.
TEST_F(ProgramTest, MissingQueryFileEndsTheRunBeforeTheLoad) {
  writeFile(student_file(), lines(1, 4));
  writeFile(data_file(), "old bytes");
  RunResult const r = runProgram(work(), withInput("x"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA33.TXT: No such file or directory\n"
            "acesso-direto: name another query file with --queries FILE\n");
  EXPECT_EQ(readFile(data_file()), "old bytes");
}

// Started where neither default input is found, as in a new directory: each
// is named with the option that names another, the student file first, and
// nothing is written.
TEST_F(ProgramTest, MissingDefaultInputsAreEachNamedWithTheirOption) {
  fs::remove(student_file());
  fs::remove(query_file());
  RunResult const r = runProgram(work(), withInput("x"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA32.txt: No such file or directory\n"
            "acesso-direto: name another student file with --students FILE\n"
            "acesso-direto: ../TORVA33.TXT: No such file or directory\n"
            "acesso-direto: name another query file with --queries FILE\n");
  EXPECT_FALSE(fs::exists(data_file()));
}

TEST_F(ProgramTest, FullDiskForTheDataFileFails) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no full device, and std::filesystem there "
                  "makes no symbolic link to put one in the data file's place";
#endif
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (int records : {1, 3, 2000}) {
    SCOPED_TRACE(records);
    fs::remove(data_file());
    fs::create_symlink("/dev/full", data_file());
    RunResult const r = run(lines(1, records), "1 1");
    EXPECT_EQ(r.status, 1);
    // The load stops at the failed write; the listing never starts.
    std::string const all = echo(1, records);
    EXPECT_EQ(all.compare(0, r.out.size(), r.out), 0);
    EXPECT_EQ(r.out.find("Bucket"), std::string::npos);
    if (records <= 3) {
      EXPECT_EQ(r.out, all);
    }
    EXPECT_EQ(r.err,
              "acesso-direto: ../AcessoDireto.dsk: No space left on device\n");
  }
}

// A standard output closed when the program starts fails the run once the
// load is done; the load itself goes on to the end. 2000 records make the
// echo fail while the data file is being written. (A pipe without a reader
// ends the run by SIGPIPE instead: ReaderThatGoesAwayEndsTheRunAsAFilterEnds.
// An output that fills, closes or loses its reader at a given write is run
// in-process: tests/acesso_direto_run_test.cc.)
TEST_F(ProgramTest, LostStandardOutputFails) {
  std::string const students = lines(1, 2000);
  run(students, "1 1");
  std::string const data = readFile(data_file());
  ASSERT_EQ(data.size(), 667u * 268);

  RunOptions closed;
  closed.close_stdout = true;
  fs::remove(data_file());
  RunResult r = run(students, "1 1", closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "acesso-direto: standard output: Bad file descriptor\n");
  EXPECT_TRUE(readFile(data_file()) == data) << "data file not complete";
}

#ifndef _WIN32
// A reader of standard output that goes away, as head does, ends the run as
// it ends a filter: no message; the load, when the reader goes during it,
// still goes on to its end and puts the data file in place; the listing
// stops; and the program ends by SIGPIPE, once all that is done.
TEST_F(ProgramTest, ReaderThatGoesAwayEndsTheRunAsAFilterEnds) {
  std::string const many_students = lines(1, 3000);  // an echo of 220 KB
  std::string many_queries;                          // a listing of 3 MB
  for (int k = 0; k < 30000; ++k) many_queries += "1 1\n";
  struct Case {
    char const* what;
    std::vector<std::string> args;
    std::string students;
    std::string queries;
    // The reader goes once it has read this; at once when it is empty.
    char const* until;
  } const cases[] = {
      {"gone before the first write", {}, many_students, "1 1", ""},
      {"gone during the load", {}, many_students, "1 1", "\n"},
      {"gone during the listing", {}, lines(1, 3), many_queries, "Bucket"},
      {"the help text", {"--help"}, "", "", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(student_file(), c.students);
    writeFile(query_file(), c.queries);
    fs::remove(data_file());
    RunOptions options;
    options.args = c.args;
    // What the run writes when its output is read to the end.
    RunResult const whole = runProgram(work(), options);
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.out.size(), std::string(c.until).size());
    bool const loads = c.args.empty() || c.args[0] != "--help";
    std::string const data = loads ? readFile(data_file()) : "";
    fs::remove(data_file());
    RunResult r;
    if (std::string(c.until).empty()) {
      options.stdout_unread_pipe = true;
      r = runProgram(work(), options);
    } else {
      r = runIntoReaderThatLeaves(work(), options, c.until);
      EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0);
    }
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(withoutWrapperLines(r.err), "");
    EXPECT_EQ(fs::exists(data_file()), loads);
    if (loads) {
      EXPECT_TRUE(readFile(data_file()) == data) << "data file not whole";
    }
  }
}
#endif  // !_WIN32

TEST_F(ProgramTest, ConsoleLinesEndAsTheSystemEndsThem) {
  // Standard output stays in text mode: on Windows each "\n" reaches the
  // file as CR LF, as in every console program there.
  RunOptions to_file;
  to_file.stdout_path = (root_ / "console.txt").string();
  RunResult const r = run(lines(1, 1), "1 1", to_file);
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (char c : echo(1, 1) + "\n" + heading(1, 1) + text(1) + " \n") {
#ifdef _WIN32
    if (c == '\n') expected += '\r';
#endif
    expected += c;
  }
  EXPECT_EQ(readFile(to_file.stdout_path), expected);
}

TEST_F(ProgramTest, ControlZIsAnOrdinaryCharacter) {
  // Text-mode reading on Windows ends a file at its first 0x1A byte. The
  // student file is read as bytes, so 0x1A is data like any other character,
  // in a field and at the start of a line.
  std::string const z = "\x1a";
  std::string const with_z =
      recordLine("20" + z + "1001", "Ana" + z + "Paz", "Rua" + z, '1');
  std::string const with_z_text = "20" + z + "1001 " +
                                  pad("Ana" + z + "Paz", 32) + " " +
                                  pad("Rua" + z, 32) + " 1";
  RunResult const r =
      run(with_z + "\n" + line(2) + "\n" + z + "\n", "1 1 2 1 3 1\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA32.txt:3: only 1 character: the fields "
            "from column 1 on load empty\n");
  EXPECT_EQ(r.out, with_z_text + "\n" + text(2) + "\n" + z + "   0\n\n" +
                       heading(1, 1) + with_z_text + " \n" + heading(1, 2) +
                       text(2) + " \n" + heading(1, 3) + z + "   0 \n");
  std::string const data = readFile(data_file());
  ASSERT_EQ(data.size(), 268u);
  EXPECT_EQ(data.substr(12, 8), "20" + z + "1001" + '\0');  // matricula
  EXPECT_EQ(data.substr(20, 8), "Ana" + z + "Paz ");        // nome
  EXPECT_EQ(data.substr(188, 2), z + '\0');  // matricula of line 3
}

#ifndef _WIN32
TEST_F(ProgramTest, DiskThatFillsAfterManyBucketsFails) {
  // The data file is written a block of records at a time, each block's
  // bytes before its echo. The limit cuts the block that crosses it, whose
  // echo is the last: the load stops there. The limit
  // holds for standard output too, so the records carry the empty-record
  // marker, whose echo is an empty line. The new data file is then
  // removed, and no data file is left, since there was none before.
  std::size_t const block = LoadPhase::kRecordsPerBlock;
  std::size_t const limit = std::size_t{4} << 20;
  // Where the bytes of record r (from 0) begin: at its slot, or at its
  // bucket's first byte when it starts the bucket.
  auto offset = [](std::size_t r) {
    return r / 3 * 268 + (r % 3 == 0 ? 0 : 4 + r % 3 * 88);
  };
  std::size_t echoed = 0;
  while (offset(echoed) <= limit) echoed += block;
  auto marked = [](std::size_t n) {
    return recordLine("ZZZZZZZ", "Aluno " + std::to_string(n),
                      "Rua " + std::to_string(n),
                      static_cast<char>('0' + n % 10));
  };
  std::string students;
  for (std::size_t n = 1; n <= echoed + 2 * block; ++n) {
    students += marked(n) + "\n";
  }
  RunOptions limited;
  limited.file_size_limit = limit;
  RunResult const r = run(students, "1 1", limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.size(), echoed);
  EXPECT_EQ(r.out.find_first_not_of('\n'), std::string::npos);
  EXPECT_EQ(r.err, "acesso-direto: ../AcessoDireto.dsk: File too large\n");
  EXPECT_FALSE(fs::exists(data_file()));
}
#endif

// A closed standard stream is a descriptor that the program's own opens
// would get back. The records make more echo (76 bytes each) than the output
// buffer holds, so the echo is written out while the data file is open.
TEST_F(ProgramTest, ClosedStandardStreamsNeverReachTheFiles) {
  int const records = static_cast<int>(OutputBuffer::kDefaultSize / 76) + 1000;
  std::string const students = lines(1, records);
  RunResult const normal = run(students, "1 1");
  ASSERT_EQ(normal.status, 0);
  std::string const data = readFile(data_file());
  ASSERT_EQ(data.size(), static_cast<std::size_t>(records + 2) / 3 * 268);

  std::string const lost_output =
      "acesso-direto: standard output: Bad file descriptor\n";
  struct Case {
    char const* what;
    bool in, out, err;
    int status;
    std::string expected_err;
  } const cases[] = {
      {"input", true, false, false, 0, ""},
      {"input and output", true, true, false, 1, lost_output},
      {"output and error", false, true, true, 1, ""},
      {"input and error", true, false, true, 0, ""},
      {"all three", true, true, true, 1, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data_file());
    RunOptions closed;
    closed.close_stdin = c.in;
    closed.close_stdout = c.out;
    closed.close_stderr = c.err;
    RunResult const r = run(students, "1 1", closed);
    EXPECT_EQ(r.status, c.status);
    if (!c.out) {
      EXPECT_TRUE(r.out == normal.out) << "output differs";
    }
    EXPECT_EQ(r.err, c.expected_err);
    EXPECT_TRUE(readFile(data_file()) == data) << "data file changed";
    EXPECT_EQ(readFile(student_file()), students);
    EXPECT_EQ(readFile(query_file()), "1 1");
  }
}

// Standard input that the program started without is no empty file: a run
// told to read it fails before the data file is touched, in either phase.
TEST_F(ProgramTest, ClosedStandardInputNamedAsAFileIsAnError) {
  struct Case {
    char const* what;
    std::vector<std::string> args;
  } const cases[] = {
      {"the students", {"--students", "-"}},
      {"the queries", {"--queries=-"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(data_file(), "the old data file");
    RunOptions closed;
    closed.close_stdin = true;
    closed.args = c.args;
    RunResult const r = run(lines(1, 3), "1 1", closed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("acesso-direto: standard input: ") +
                         std::strerror(EBADF) + "\n");
    EXPECT_EQ(readFile(data_file()), "the old data file");
    for (fs::directory_entry const& entry :
         fs::directory_iterator(data_file().parent_path())) {
      EXPECT_NE(entry.path().filename().string().rfind(".acesso-", 0), 0u)
          << entry.path() << " left behind";
    }
  }
}

TEST_F(ProgramTest, EndedInputDoesNotHang) {
  RunOptions closed;
  closed.close_stdin = true;
  RunResult const r = run(lines(1, 3), "1 1", closed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, echo(1, 3) + "\n" + heading(1, 1) + text(1) + " \n");
}

}  // namespace

}  // namespace acesso
