// SPDX-License-Identifier: MIT
// The two phases when their input file fails to read after its first
// block: the phase reports the file and the reason, and fails, after the
// output of what it had read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/command_line.h"
#include "broken_reads.h"
#include "format/bucket_format.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "load/load_run.h"
#include "pipeline/pipeline.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// A temporary file for the console's error or input stream.
class Stream {
 public:
  Stream() : file_(temporaryFile()) {
    if (file_ == nullptr) throw std::runtime_error("no temporary file");
  }
  ~Stream() { std::fclose(file_); }
  Stream(Stream const&) = delete;
  Stream& operator=(Stream const&) = delete;

  std::FILE* get() const { return file_; }
  std::string text() const {
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::getc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
};

// The reason that a broken read gives.
std::string const kReason = std::strerror(EBADF);

TEST(ReadErrorTest, LoadStopsAtAStudentFileThatFailsAfterItsFirstBlock) {
  TempDir dir;
  fs::path const student_file = dir / "alunos.txt";
  fs::path const data_file = dir / "dados.dsk";
  std::string const line = recordLine("2020001", "Ana", "Rua A", '1');
  std::string students;
  // Three blocks and more of lines, each 73 bytes with its LF.
  while (students.size() < 3 * InputFile::kDefaultBufferSize) {
    students += line + "\n";
  }
  writeFile(student_file, students);
  Stream err;
  Stream in;
  bool loaded = true;
  bool broken = false;
  std::string const out = drainWhileBreakingReads(
      student_file,
      [&](std::FILE* stream) {
        OutputBuffer buffer(stream, 1024);
        Console console(kProgramName, buffer, err.get(), in.get());
        // Small blocks, so that the load writes its first echo, and waits
        // on the pipe, well within the first block of the file.
        PipelineShape small;
        small.records_per_block = 16;
        loaded = runLoad(student_file.string(), data_file.string(), console,
                         nullptr, small);
      },
      &broken);
  if (!broken) GTEST_SKIP() << "no failing reads here";
  EXPECT_FALSE(loaded);
  EXPECT_EQ(err.text(),
            "acesso-direto: " + student_file.string() + ": " + kReason + "\n");
  // The echo of every whole line of the first block, and nothing after.
  std::size_t const whole_lines =
      InputFile::kDefaultBufferSize / (line.size() + 1);
  std::string echo;
  std::string const text =
      "2020001 " + pad("Ana", 32) + " " + pad("Rua A", 32) + " 1\n";
  for (std::size_t i = 0; i < whole_lines; ++i) echo += text;
  EXPECT_EQ(firstDifference(out, echo), "none");
}

TEST(ReadErrorTest, ListingStopsAtAQueryFileThatFailsAfterItsFirstBlock) {
  TempDir dir;
  fs::path const data_file = dir / "dados.dsk";
  fs::path const query_file = dir / "consultas.txt";
  writeFile(data_file, std::string(TAMANHO_BUCKET, '\0'));
  std::string queries;
  // "2 1\n" over and over: three blocks and more of pairs.
  while (queries.size() < 3 * InputFile::kDefaultBufferSize) {
    queries += "2 1\n";
  }
  writeFile(query_file, queries);
  Stream err;
  Stream in;
  bool listed = true;
  bool broken = false;
  std::string const out = drainWhileBreakingReads(
      query_file,
      [&](std::FILE* stream) {
        OutputBuffer buffer(stream, 1024);
        Console console(kProgramName, buffer, err.get(), in.get());
        // Small blocks, so that the listing writes its first lines, and
        // waits on the pipe, well within the first block of the file.
        PipelineShape small;
        small.records_per_block = 16;
        listed = imprimir(data_file.string(), query_file.string(), console,
                          -1, small);
      },
      &broken);
  if (!broken) GTEST_SKIP() << "no failing reads here";
  EXPECT_FALSE(listed);
  // Every pair of the first block is listed: slot 2 of bucket 1 holds a
  // state of 0 and an empty registration number, which prints as is.
  std::size_t const pairs = InputFile::kDefaultBufferSize / 4;
  std::string listing = "\n";
  for (std::size_t i = 0; i < pairs; ++i) {
    listing += heading(1, 2) + "   0 \n";
  }
  EXPECT_EQ(firstDifference(out, listing), "none");
  EXPECT_EQ(err.text(),
            "acesso-direto: " + query_file.string() + ": " + kReason + "\n");
}

}  // namespace

}  // namespace acesso
