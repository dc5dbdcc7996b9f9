// SPDX-License-Identifier: MIT
// Standard output or error redirected to a file that the run reads or
// replaces, run in temporary trees: the run is refused before anything is
// written; a device or a pipe is no such file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

constexpr char kOldData[] = "the old data file, which is not a bucket image";
constexpr char kQueries[] = "1 1\n";

std::string students() {
  return recordLine("2000001", "Ana", "Rua 1", '1') + "\n" +
         recordLine("2000002", "Bia", "Rua 2", '2') + "\n";
}

class InputNotOutputTest : public ProgramTree {};

TEST_F(InputNotOutputTest, StreamThatIsAFileOfTheRunIsRefused) {
  enum class Stream { kOut, kErr };
  struct Case {
    char const* what;
    Stream stream;
    bool append;  // ">>" rather than ">"
    fs::path (ProgramTree::*file)() const;
    char const* line;
  } const cases[] = {
      {">> student file", Stream::kOut, true, &ProgramTree::student_file,
       "acesso-direto: ../TORVA32.txt: input file is output file\n"},
      {"> query file", Stream::kOut, false, &ProgramTree::query_file,
       "acesso-direto: ../TORVA33.TXT: input file is output file\n"},
      {">> data file", Stream::kOut, true, &ProgramTree::data_file,
       "acesso-direto: ../AcessoDireto.dsk: is standard output\n"},
      {"> data file", Stream::kOut, false, &ProgramTree::data_file,
       "acesso-direto: ../AcessoDireto.dsk: is standard output\n"},
      {"2>> query file", Stream::kErr, true, &ProgramTree::query_file,
       "acesso-direto: ../TORVA33.TXT: input file is output file\n"},
      {"2>> student file", Stream::kErr, true, &ProgramTree::student_file,
       "acesso-direto: ../TORVA32.txt: input file is output file\n"},
      {"2>> data file", Stream::kErr, true, &ProgramTree::data_file,
       "acesso-direto: ../AcessoDireto.dsk: is standard error\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(student_file(), students());
    writeFile(query_file(), kQueries);
    writeFile(data_file(), kOldData);
    fs::path const target = (this->*c.file)();
    // What the redirect itself leaves in the file before the program runs.
    std::string const redirected = c.append ? readFile(target) : "";
    RunOptions options;
    if (c.stream == Stream::kOut) {
      options.stdout_path = target.string();
      options.stdout_append = c.append;
    } else {
      options.stderr_path = target.string();
      // The line would go to the controlling terminal: there is none.
      options.no_terminal = true;
    }
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(target), redirected);
    // The one line goes to standard error, but where that is the file.
    if (c.stream == Stream::kOut) {
      EXPECT_EQ(r.err, c.line);
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "");
    }
    for (fs::path const& file : {student_file(), query_file(), data_file()}) {
      if (file == target) continue;
      std::string const want = file == student_file() ? students()
                               : file == query_file() ? kQueries
                                                      : kOldData;
      EXPECT_EQ(readFile(file), want) << file;
    }
  }
}

// The null device as the student file and as standard output is one device,
// not one file: the run is as with any other device.
TEST_F(InputNotOutputTest, DeviceThatIsAlsoAnInputIsAllowed) {
#ifdef _WIN32
  char const* const null_device = "NUL";
#else
  char const* const null_device = "/dev/null";
#endif
  writeFile(query_file(), kQueries);
  RunOptions options;
  options.args = {std::string("--students=") + null_device};
  options.stdout_path = null_device;
  RunResult const r = runProgram(work(), options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA33.TXT:1: Bucket 1 Slot 1: the data file "
            "ends before this bucket\n");
}

// A file given as two names, one of them the redirect's, is still one file.
TEST_F(InputNotOutputTest, FileReachedThroughAnotherNameIsRefused) {
  writeFile(student_file(), students());
  writeFile(query_file(), kQueries);
  fs::create_hard_link(student_file(), root_ / "echo.txt");
  RunOptions options;
  options.stdout_path = (root_ / "echo.txt").string();
  options.stdout_append = true;
  RunResult const r = runProgram(work(), options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "acesso-direto: ../TORVA32.txt: input file is output file\n");
  EXPECT_EQ(readFile(student_file()), students());
  EXPECT_FALSE(fs::exists(data_file()));
}

#ifndef _WIN32
// Standard error that is the file refused, whichever check refuses it and by
// whichever name: the line is written on no stream, since both lead into
// that file, which stays as it was; with no controlling terminal it is
// nowhere (the prompt's tests show it on one).
TEST_F(InputNotOutputTest, RefusalIsNeverWrittenIntoTheFileItKeeps) {
  struct Case {
    char const* what;
    std::vector<std::string> args;
    bool out_too;  // standard output is the file as well ("2>&1")
    fs::path (ProgramTree::*file)() const;
  } const cases[] = {
      {"--queries Q 2>>Q",
       {"--queries=../TORVA33.TXT"},
       false,
       &ProgramTree::query_file},
      {"--data /dev/stderr 2>>D",
       {"--data=/dev/stderr"},
       false,
       &ProgramTree::data_file},
      {"--data D >>D 2>&1", {}, true, &ProgramTree::data_file},
      {"--queries Q >>Q 2>&1",
       {"--queries=../TORVA33.TXT"},
       true,
       &ProgramTree::query_file},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(student_file(), students());
    writeFile(query_file(), kQueries);
    writeFile(data_file(), kOldData);
    fs::path const target = (this->*c.file)();
    std::string const before = readFile(target);
    RunOptions options;
    options.args = c.args;
    options.no_terminal = true;
    if (c.out_too) {
      options.stdout_path = target.string();
      options.stdout_append = true;
      options.stderr_to_stdout = true;
    } else {
      options.stderr_path = target.string();
    }
    RunResult const r = runProgram(work(), options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(target), before);
    EXPECT_EQ(readFile(student_file()), students());
    EXPECT_EQ(readFile(query_file()), kQueries);
    EXPECT_EQ(readFile(data_file()), kOldData);
  }
}

// Standard input read as the student or the query file that is the data
// file: a data file written in place would be emptied under the read.
TEST_F(InputNotOutputTest, StandardInputThatIsTheDataFileIsRefused) {
  for (char const* option : {"--students=-", "--queries=-"}) {
    SCOPED_TRACE(option);
    writeFile(student_file(), students());
    writeFile(query_file(), kQueries);
    writeFile(data_file(), kOldData);
    int const fd = open(data_file().string().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    RunOptions options;
    options.args = {option};
    options.stdin_fd = fd;
    RunResult const r = runProgram(work(), options);
    close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "acesso-direto: ../AcessoDireto.dsk: is standard input\n");
    EXPECT_EQ(readFile(data_file()), kOldData);
  }
}
#endif

}  // namespace

}  // namespace acesso
