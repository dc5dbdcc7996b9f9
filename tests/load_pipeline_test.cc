// SPDX-License-Identifier: MIT
// The load on the pipeline, in process, in many shapes: 1, 2 and 7 threads
// and blocks of 1, 2, 3 and 5 records or the default, on student files
// that put each boundary (a bucket's end, the empty line, a CR LF, a NUL, a
// long line, the last line without LF) at a block's edge. The echo, the
// error text and the data file are the model's in every shape.
#include "load/load_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "console_capture.h"
#include "fault_file_system.h"
#include "io/escape.h"
#include "io/input_file.h"
#include "load/load_run.h"
#include "load_model.h"
#include "stdio_file.h"
#include "test_files.h"
#include "test_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace acesso {

namespace {

namespace fs = std::filesystem;

struct Loaded {
  bool ok = false;
  std::string out, err, data;
  std::string students_name;  // as messages show it
};

// runLoad as the program calls it: the student file at path opened first,
// its mark skipped.
bool loadFrom(fs::path const& path, std::string const& data_path,
              Console& console, PipelineShape const& shape,
              LoadSettings const& settings = {}) {
  InputFile student_file;
  if (!student_file
           .open(path.string().c_str(), InputFile::ByteOrderMark::kSkipped)
           .ok()) {
    ADD_FAILURE() << "cannot open " << path;
    return false;
  }
  return runLoad(student_file, path.string(), data_path, console, nullptr,
                 shape, settings);
}

// runLoad of students into a new data file, or into data_path when given;
// terminal says that the output stands for a terminal. The data file is
// made through file_system when it is given.
Loaded load(std::string const& students, PipelineShape const& shape,
            std::string data_path = "", bool terminal = false,
            FileSystem* file_system = nullptr) {
  TempDir dir;
  fs::path const student_file = dir / "alunos.txt";
  writeFile(student_file, students);
  bool const own_data = data_path.empty();
  if (own_data) data_path = (dir / "dados.dsk").string();
  ConsoleCapture capture;
  capture.console().setOutputIsTerminal(terminal);
  Loaded loaded;
  loaded.students_name = student_file.string();
  LoadSettings settings;
  if (file_system != nullptr) settings.file_system = file_system;
  loaded.ok =
      loadFrom(student_file, data_path, capture.console(), shape, settings);
  loaded.out = capture.out();
  loaded.err = capture.err();
  if (loaded.ok && own_data) loaded.data = readFile(data_path);
  return loaded;
}

// runLoad of students into a new data file with the output and the error
// stream one file, as "2>&1" makes them: the text of that file.
std::string loadIntoOneFile(std::string const& students,
                            PipelineShape const& shape,
                            std::string* students_name) {
  TempDir dir;
  fs::path const student_file = dir / "alunos.txt";
  writeFile(student_file, students);
  *students_name = student_file.string();
  std::FILE* const both = temporaryFile();
  std::FILE* const in = temporaryFile();
  if (both == nullptr || in == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return "";
  }
  {
    StdioWritableFile buffer_file(both);
    OutputBuffer buffer(buffer_file);
    StdioWritableFile err_file(both, "standard error");
    StdioReadableFile in_file(in);
    Console console(kProgramName, buffer, err_file, in_file, true);
    EXPECT_TRUE(
        loadFrom(student_file, (dir / "dados.dsk").string(), console, shape));
    EXPECT_TRUE(console.finishOutput());
  }
  std::rewind(both);
  std::string text;
  char piece[4096];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, both)) > 0;) {
    text.append(piece, n);
  }
  std::fclose(both);
  std::fclose(in);
  return text;
}

// The record line of student n, ended by end.
std::string student(int n, char const* end = "\n") {
  return recordLine(std::to_string(2000000 + n), "Aluno " + std::to_string(n),
                    "Rua " + std::to_string(n),
                    static_cast<char>('0' + n % 10)) +
         end;
}

std::string students(int from, int to, char const* end = "\n") {
  std::string all;
  for (int n = from; n <= to; ++n) all += student(n, end);
  return all;
}

struct Case {
  std::string what;
  std::string file;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  // 0 to 11 records: every count around the buckets' multiples of 3 and
  // the blocks' of 2, 3 and 5.
  for (int n = 0; n <= 11; ++n) {
    all.push_back({std::to_string(n) + " records", students(1, n)});
  }
  // The empty line after 0 to 6 records, then lines that are not loaded
  // (empty ones among them, which the warning does not count).
  for (int n = 0; n <= 6; ++n) {
    all.push_back(
        {"empty line after " + std::to_string(n),
         students(1, n) + "\n" + students(50, 51) + "\n" + student(52)});
  }
  for (int n = 1; n <= 6; ++n) {
    all.push_back(
        {std::to_string(n) + " CR LF records", students(1, n, "\r\n")});
    all.push_back({std::to_string(n) + " records, the last without LF",
                   students(1, n - 1) + student(n, "")});
  }
  all.push_back({"CR LF empty line",
                 students(1, 4, "\r\n") + "\r\n" + students(5, 6, "\r\n")});
  all.push_back({"lone CR at the end", students(1, 5) + "\r"});
  all.push_back({"NUL inside a record, and a NUL line that ends the records",
                 students(1, 2) + std::string("2000003 Ana\0Paz\n", 16) +
                     students(4, 5) + std::string("\0 not a record\n", 15) +
                     students(7, 8)});
  all.push_back({"long lines", students(1, 2) + student(3, "") +
                                   std::string(200, 'x') + "\n" +
                                   student(4, "") + std::string(70000, 'y') +
                                   "\r\n" + students(5, 7)});
  // A long line's kept part that ends in a CR, in the period column: the
  // CR is part of it, and a fault.
  std::string cr_kept = student(3, "");
  cr_kept[71] = '\r';
  all.push_back({"a long line whose kept part ends in a CR",
                 students(1, 2) + cr_kept + std::string(70000, 'z') + "\n" +
                     students(4, 5)});
  all.push_back({"short lines and the empty-record marker",
                 "1\n12345678\nZZZZZZZ\n" + student(4) + "ZZZZZZZ Nome\n"});
  // Lines with a fault among good ones, more than are named: each warning
  // in line order, whatever block its line is in, and the count of the
  // rest after the block that ends the records.
  std::string faulty;
  for (int n = 1; n <= 16; ++n) {
    std::string line = student(n);
    if (n % 3 == 1) line[static_cast<std::size_t>(7 + n % 5)] = '\t';
    if (n % 4 == 2) line[71] = n % 8 == 2 ? 'x' : ' ';
    faulty += line;
  }
  all.push_back({"lines with a fault, more than are named", faulty});
  all.push_back({"lines with a fault, then the empty line",
                 "3000004\tDiego\tRua D\t4\n" + students(2, 3) + "\n" +
                     "3000009\tNot\tLoaded\n"});
  // No fault: a tab after a NUL or past column 71, a line that ends before
  // the period column, also at a CR; a fault: a CR in the period column of
  // a longer line, a byte that is not ASCII there.
  std::string cr_period = student(5);
  cr_period.insert(71, "\r");
  std::string high_period = student(6);
  high_period[71] = '\xc3';
  all.push_back(
      {"where a tab or a period is no fault",
       std::string("2000001 Ana\0\tPaz\n", 17) + student(2, "\t\tcomment\n") +
           student(3).substr(0, 71) + "\r\n" + student(4).substr(0, 40) + "\n" +
           cr_period + high_period + student(7, "") + std::string(80, '\t') +
           "\n" + student(8, "") + "\t" + std::string(70000, 'y') + "\n"});
  return all;
}

std::vector<PipelineShape> shapes() {
  std::vector<PipelineShape> all;
  for (int threads : {1, 2, 7}) {
    for (std::size_t records : {1u, 2u, 3u, 5u, 0u}) {
      PipelineShape shape;
      shape.threads = threads;
      shape.records_per_block = records;
      all.push_back(shape);
    }
  }
  return all;
}

std::string describe(PipelineShape const& shape) {
  return std::to_string(shape.threads) + " threads, " +
         (shape.records_per_block == 0
              ? std::string("default")
              : std::to_string(shape.records_per_block)) +
         " records a block";
}

// What one file holds when the output and the error stream are that file:
// each named warning right after the echo of its line, then the warnings
// that the end of the records brings.
std::string modelOneFile(std::string const& file, std::string const& name) {
  std::vector<ModelRecord> const records = modelRecords(file);
  std::string text;
  std::size_t named = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string const line(modelLine(file, &start));
    text += modelText(records[i]) + "\n";
    std::string const fault = modelFault(line, i == 0, name);
    if (!fault.empty() && named < 10) {
      ++named;
      text += "acesso-direto: " + name + ":" + std::to_string(i + 1) + ": " +
              fault + "\n";
    }
  }
  std::string rest = modelStudentWarnings(file, name);
  for (std::size_t k = 0; k < named; ++k) rest.erase(0, rest.find('\n') + 1);
  return text + rest;
}

TEST(LoadPipelineTest, EveryShapeLoadsWhatTheModelDoes) {
  for (Case const& c : cases()) {
    SCOPED_TRACE(c.what);
    std::vector<ModelRecord> const records = modelRecords(c.file);
    std::string echo;
    for (ModelRecord const& r : records) echo += modelText(r) + "\n";
    std::string const data = modelData(records);
    Loaded const reference = load(c.file, PipelineShape());
    ASSERT_TRUE(reference.ok) << reference.err;
    EXPECT_EQ(firstDifference(reference.out, echo), "none");
    EXPECT_EQ(firstDifference(reference.data, data), "none");
    EXPECT_EQ(reference.err,
              modelStudentWarnings(c.file, reference.students_name));
    for (PipelineShape const& shape : shapes()) {
      SCOPED_TRACE(describe(shape));
      Loaded const got = load(c.file, shape);
      ASSERT_TRUE(got.ok) << got.err;
      EXPECT_EQ(firstDifference(got.out, reference.out), "none");
      EXPECT_EQ(got.err, modelStudentWarnings(c.file, got.students_name));
      EXPECT_EQ(firstDifference(got.data, reference.data), "none");
    }
  }
}

// At a terminal each record's bytes are echoed escaped and its line end as
// it is, in every shape, wherever a record falls in its block; the data
// file holds the bytes as they are, as it does into a file.
TEST(LoadPipelineTest, AtATerminalTheEchoEscapesEachRecordsBytes) {
  std::string const hostile[] = {
      recordLine("3000001", "Eva\x1b]0;PWNED\x07\x1b[2J", "Rua A", '1'),
      recordLine("3000002", "Tab\tCR\rBell\x07", "Rua\\B", '2'),
      recordLine("3000003",
                 "Bo\xe2\x80\x8b"
                 "b \xef\xbb\xbf",
                 "\xe2\x80\xae"
                 "cba",
                 '3'),
      recordLine("3000004",
                 "Jo\xe3o \xc2\x9b"
                 "31m",
                 "Ru\xc3\xa1 D", '4'),
  };
  std::string file;
  for (int k = 0; k < 9; ++k) {
    file += student(k) + hostile[k % 4] + (k % 3 == 0 ? "\r\n" : "\n");
  }
  file += hostile[0];  // the last line without its LF
  std::vector<ModelRecord> const records = modelRecords(file);
  std::string raw, escaped;
  for (ModelRecord const& r : records) {
    raw += modelText(r) + "\n";
    appendEscaped(&escaped, modelText(r));
    escaped += "\n";
  }
  // What the user sees of the first hostile record.
  ASSERT_NE(escaped.find("3000001 Eva\\x1b]0;PWNED\\x07\\x1b[2J "),
            std::string::npos);
  ASSERT_EQ(escaped.find('\x1b'), std::string::npos);
  std::string const data = modelData(records);
  for (bool const terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "at a terminal" : "into a file");
    std::vector<PipelineShape> all = shapes();
    all.push_back(PipelineShape());
    for (PipelineShape const& shape : all) {
      SCOPED_TRACE(describe(shape));
      Loaded const got = load(file, shape, "", terminal);
      ASSERT_TRUE(got.ok) << got.err;
      EXPECT_EQ(firstDifference(got.out, terminal ? escaped : raw), "none");
      // The tab among the hostile bytes gets its warning, the same in
      // every shape.
      EXPECT_EQ(got.err, modelStudentWarnings(file, got.students_name));
      EXPECT_EQ(firstDifference(got.data, data), "none");
    }
  }
}

// With the output and the error stream one file, the data file's bytes
// written beside theirs change nothing there: each warning follows the
// echo of its line in every shape.
TEST(LoadPipelineTest, IntoOneFileEachWarningFollowsItsLinesEcho) {
  for (Case const& c : cases()) {
    SCOPED_TRACE(c.what);
    std::vector<PipelineShape> all = shapes();
    all.push_back(PipelineShape());
    for (PipelineShape const& shape : all) {
      SCOPED_TRACE(describe(shape));
      std::string name;
      std::string const got = loadIntoOneFile(c.file, shape, &name);
      EXPECT_EQ(firstDifference(got, modelOneFile(c.file, name)), "none");
    }
  }
}

// A regular data file whose Nth write fails, its bytes written beside the
// echo on two and seven threads and before it on one: the load stops at
// that block, whose echo and warnings are written and nothing after them,
// not the count of the lines with a fault left unnamed either, reports the
// failure once, and the old data file stays.
TEST(LoadPipelineTest, AFailedWriteOfARegularDataFileStopsTheLoadAtItsBlock) {
  // Every other line has a tab: more than are named, in every block. The
  // last bucket is not whole, so that the block that ends the input brings
  // its free slots: with five records a block, the sixth write is that
  // block's.
  std::string file;
  for (int n = 1; n <= 23; ++n) {
    std::string line = student(n);
    if (n % 2 == 0) line[static_cast<std::size_t>(7 + n % 5)] = '\t';
    file += line;
  }
  std::vector<ModelRecord> const records = modelRecords(file);
  for (PipelineShape const& shape : shapes()) {
    // The default block holds the whole file: one write, made below.
    if (shape.records_per_block == 0) continue;
    for (int const nth : {1, 3, 6}) {
      SCOPED_TRACE(describe(shape) + ", write " + std::to_string(nth));
      TempDir dir;
      std::string const data_path = (dir / "dados.dsk").string();
      writeFile(data_path, "old");
      FaultFileSystem faults;
      faults.failCall(FaultFileSystem::Call::kWrite, nth, ENOSPC);
      Loaded const got = load(file, shape, data_path, false, &faults);
      EXPECT_FALSE(got.ok);
      std::size_t const echoed =
          std::min(records.size(),
                   static_cast<std::size_t>(nth) * shape.records_per_block);
      std::string echo, warnings;
      std::size_t start = 0;
      int named = 0;
      for (std::size_t i = 0; i < echoed; ++i) {
        echo += modelText(records[i]) + "\n";
        std::string const fault =
            modelFault(std::string(modelLine(file, &start)), i == 0,
                       got.students_name);
        if (!fault.empty() && ++named <= 10) {
          warnings += "acesso-direto: " + got.students_name + ":" +
                      std::to_string(i + 1) + ": " + fault + "\n";
        }
      }
      EXPECT_EQ(got.out, echo);
      EXPECT_EQ(got.err, warnings + "acesso-direto: " + data_path +
                             ": No space left on device\n");
      EXPECT_EQ(readFile(data_path), "old");
    }
  }
}

// A failed load whose new file the system will not remove names that file,
// with its size, after the failure itself: the user is left to remove it.
TEST(LoadPipelineTest, ANewFileThatCannotBeRemovedIsNamedWithItsSize) {
  PipelineShape shape;
  shape.threads = 1;
  shape.records_per_block = 3;  // a bucket a block: the second write fails
  TempDir dir;
  std::string const data_path = (dir / "dados.dsk").string();
  writeFile(data_path, "old");
  FaultFileSystem faults;
  faults.failCall(FaultFileSystem::Call::kWrite, 2, ENOSPC);
  faults.failCall(FaultFileSystem::Call::kRemoveWithin, 1, EPERM);
  Loaded const got = load(students(1, 20), shape, data_path, false, &faults);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(readFile(data_path), "old");
  std::string stray;
  for (fs::directory_entry const& entry : fs::directory_iterator(dir.path())) {
    std::string const name = entry.path().filename().string();
    if (name != "dados.dsk") stray = name;
  }
  ASSERT_FALSE(stray.empty());
  std::uintmax_t const size = fs::file_size(dir / stray);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(got.err, "acesso-direto: " + data_path +
                         ": No space left on device\nacesso-direto: " +
                         data_path + ": the new file " + stray +
                         " beside it, of " + std::to_string(size) +
                         " bytes, could not be removed; remove it yourself: "
                         "Operation not permitted\n");
}

#ifndef _WIN32
// Everything that from gives up to its end, taken piece_size bytes at a time
// with a pause after each, as a slow reader takes it.
std::string readSlowly(std::FILE* from, std::size_t piece_size) {
  std::setvbuf(from, nullptr, _IONBF, 0);
  std::vector<char> piece(piece_size);
  std::string got;
  for (std::size_t n;
       (n = std::fread(piece.data(), 1, piece.size(), from)) > 0;) {
    got.append(piece.data(), n);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return got;
}

// Standard output that takes its bytes slowly (a pipe read a little at a
// time) while the data file's bytes go ahead of it: the pipe gets the
// model's echo and the data file the model's bytes, in every shape.
TEST(LoadPipelineTest, ASlowOutputGetsEveryLineBesideTheDataFile) {
  std::string const file = students(1, 200);
  std::vector<ModelRecord> const records = modelRecords(file);
  std::string echo;
  for (ModelRecord const& r : records) echo += modelText(r) + "\n";
  std::string const data = modelData(records);
  for (PipelineShape const& shape : shapes()) {
    SCOPED_TRACE(describe(shape));
    TempDir dir;
    fs::path const student_file = dir / "alunos.txt";
    writeFile(student_file, file);
    std::string const data_path = (dir / "dados.dsk").string();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* const from = ::fdopen(ends[0], "rb");
    std::FILE* const out = ::fdopen(ends[1], "wb");
    std::FILE* const err = temporaryFile();
    std::FILE* const in = temporaryFile();
    ASSERT_TRUE(from != nullptr && out != nullptr && err != nullptr &&
                in != nullptr);
    std::string got;
    std::thread reader([&got, from] { got = readSlowly(from, 509); });
    {
      StdioWritableFile buffer_file(out);
      OutputBuffer buffer(buffer_file);
      StdioWritableFile err_file(err, "standard error");
      StdioReadableFile in_file(in);
      Console console(kProgramName, buffer, err_file, in_file, true);
      EXPECT_TRUE(loadFrom(student_file, data_path, console, shape));
      EXPECT_TRUE(console.finishOutput());
    }
    std::fclose(out);  // the reader ends at the pipe's end
    reader.join();
    EXPECT_EQ(firstDifference(got, echo), "none");
    EXPECT_EQ(firstDifference(readFile(data_path), data), "none");
    std::fclose(from);
    std::fclose(err);
    std::fclose(in);
  }
}

#endif

#ifndef _WIN32
// A data file that takes no byte stops the load at the first block: that
// block is echoed, nothing after it, and the failure is reported once. It
// is no regular file, so each block's bytes go before its echo, on the
// same thread.
TEST(LoadPipelineTest, AFullDataFileStopsTheLoadAfterTheFirstBlocksEcho) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string const file = students(1, 20);
  std::vector<ModelRecord> const records = modelRecords(file);
  for (PipelineShape const& shape : shapes()) {
    SCOPED_TRACE(describe(shape));
    Loaded const got = load(file, shape, "/dev/full");
    EXPECT_FALSE(got.ok);
    std::size_t const first_block =
        shape.records_per_block == 0 ? records.size() : shape.records_per_block;
    std::string echo;
    for (std::size_t i = 0; i < first_block; ++i) {
      echo += modelText(records[i]) + "\n";
    }
    EXPECT_EQ(got.out, echo);
    EXPECT_EQ(got.err, "acesso-direto: /dev/full: No space left on device\n");
  }
}

// A data file that takes its bytes slowly (a FIFO read a little at a time)
// holds the load back, never its order: the reader gets the model's data
// file and the echo is the model's, in every shape.
TEST(LoadPipelineTest, ASlowDataFileGetsEveryByteInOrder) {
  std::string const file = students(1, 200);
  std::vector<ModelRecord> const records = modelRecords(file);
  std::string echo;
  for (ModelRecord const& r : records) echo += modelText(r) + "\n";
  std::string const data = modelData(records);
  for (PipelineShape const& shape : shapes()) {
    SCOPED_TRACE(describe(shape));
    TempDir dir;
    std::string const fifo = (dir / "dados.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got_data;
    std::thread reader([&got_data, &fifo] {
      std::FILE* const f = std::fopen(fifo.c_str(), "rb");
      if (f == nullptr) return;
      got_data = readSlowly(f, 211);
      std::fclose(f);
    });
    Loaded const got = load(file, shape, fifo);
    reader.join();
    EXPECT_TRUE(got.ok) << got.err;
    EXPECT_EQ(firstDifference(got.out, echo), "none");
    EXPECT_EQ(firstDifference(got_data, data), "none");
  }
}
#endif

}  // namespace

}  // namespace acesso
