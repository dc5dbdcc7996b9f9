// SPDX-License-Identifier: MIT
// acesso-direto's run in this process, on a file system whose standard
// streams are files of the test that fail at a chosen write: a full output,
// one whose reader has gone, a closed one, a failing error stream, each at
// the load or at the listing, where a started program could only be given a
// device that fails from its first byte.
#include "app/acesso_direto_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "fault_file_system.h"
#include "port/file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

using Call = FaultFileSystem::Call;

std::string lines(int first, int last) {
  std::string all;
  for (int n = first; n <= last; ++n) {
    all += recordLine("20" + std::to_string(10000 + n),
                      "Aluno " + std::to_string(n), "Rua " + std::to_string(n),
                      static_cast<char>('0' + n % 10)) +
           "\n";
  }
  return all;
}

struct RunResult {
  int status = 0;
  std::string out;
  std::string err;
};

class AcessoDiretoRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An echo of 2000 records, which the load writes while it makes the
    // data file, and a listing.
    writeFile(dir_ / "alunos.txt", lines(1, 2000));
    writeFile(dir_ / "consultas.txt", "1 1\n2 3\n");
    writeFile(dir_ / "entrada.txt", "");
  }

  std::string data() const { return readFile(dir_ / "dados.dsk"); }

  // Runs the program on files, its standard streams made files of the test
  // first; what they hold once it is over.
  RunResult run(FaultFileSystem& files) {
    FileSystem& system = FileSystem::system();
    std::string const out = (dir_ / "out").string();
    std::string const err = (dir_ / "err").string();
    std::string const in = (dir_ / "entrada.txt").string();
    std::unique_ptr<WritableFile> out_file;
    std::unique_ptr<WritableFile> err_file;
    std::unique_ptr<ReadableFile> in_file;
    EXPECT_TRUE(
        system.openToWrite(out.c_str(), WriteOpen::kEmptied, &out_file).ok());
    EXPECT_TRUE(
        system.openToWrite(err.c_str(), WriteOpen::kEmptied, &err_file).ok());
    EXPECT_TRUE(system.openToRead(in.c_str(), in, &in_file).ok());
    files.setStandardStreams(std::move(in_file), std::move(out_file),
                             std::move(err_file));
    std::string const students = (dir_ / "alunos.txt").string();
    std::string const queries = (dir_ / "consultas.txt").string();
    std::string const data_path = (dir_ / "dados.dsk").string();
    std::vector<char const*> const argv = {
        kProgramName,      "--students", students.c_str(), "--data",
        data_path.c_str(), "--queries",  queries.c_str(),  "--no-pause"};
    CommandLine const line =
        parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, CommandAction::kRun) << line.problem;
    RunResult result;
    result.status = runAcessoDireto(line.options, files);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
  }

  TempDir dir_;
};

// A standard output that fails fails the run, with one line, once the load
// is done: the load goes on to its end and the data file is whole. When the
// failure is that the reader has gone, as with head, there is no line, and
// the status says so (runProgram then ends by SIGPIPE). What did reach the
// output is the start of what a run that does not fail writes.
TEST_F(AcessoDiretoRunTest, FailedStandardOutputEndsTheRunAsItSays) {
  FaultFileSystem clean_files;
  RunResult const clean = run(clean_files);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(clean.err, "");
  std::string const whole_data = data();
  ASSERT_EQ(whole_data.size(), 667u * 268);

  std::string const full =
      "acesso-direto: standard output: " + std::string(std::strerror(ENOSPC)) +
      "\n";
  std::string const closed =
      "acesso-direto: standard output: " + std::string(std::strerror(EBADF)) +
      "\n";
  struct Case {
    char const* what;
    Call call;
    int from;  // the first write that fails
    int error;
    int status;
    std::string err;
  } const cases[] = {
      {"output full from the echo on", Call::kOutputWrite, 1, ENOSPC, 1, full},
      {"output full at the listing", Call::kOutputWrite, 2, ENOSPC, 1, full},
      {"output closed", Call::kOutputWrite, 1, EBADF, 1, closed},
      {"reader gone during the echo", Call::kOutputWrite, 1, EPIPE, kReaderGone,
       ""},
      {"reader gone during the listing", Call::kOutputWrite, 2, EPIPE,
       kReaderGone, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFileSystem files;
    files.failFrom(c.call, c.from, c.error);
    RunResult const r = run(files);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(clean.out.compare(0, r.out.size(), r.out), 0);
    EXPECT_LT(r.out.size(), clean.out.size());
    EXPECT_EQ(r.out.empty(), c.from == 1);
    EXPECT_TRUE(data() == whole_data) << "data file not whole";
  }
}

// A standard error that cannot be written drops its lines, here a miss's,
// and changes nothing else: the listing and the status are those of a run
// whose lines are shown.
TEST_F(AcessoDiretoRunTest, FailedStandardErrorDropsItsLinesAlone) {
  writeFile(dir_ / "consultas.txt", "1 1\n666 1\n2 3\n");
  FaultFileSystem clean_files;
  RunResult const clean = run(clean_files);
  ASSERT_EQ(clean.status, 0);
  ASSERT_NE(clean.err, "");  // the miss's line
  FaultFileSystem files;
  files.failFrom(Call::kErrorWrite, 1, ENOSPC);
  RunResult const r = run(files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == clean.out);
}

}  // namespace

}  // namespace acesso
