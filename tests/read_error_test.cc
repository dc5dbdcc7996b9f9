// SPDX-License-Identifier: MIT
// The two phases when their input file fails to read after its first
// block, as the file system makes its second read fail: the phase reports
// the file and the reason, and fails, after the output of what it had read.
// And acesso-inspect's one bucket when the data file shrinks between its
// open and its read, which is no read error, or fails to read, which is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "app/command_line.h"
#include "console_capture.h"
#include "fault_file_system.h"
#include "format/bucket_format.h"
#include "inspect/inspect.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "load/load_run.h"
#include "pipeline/pipeline.h"
#include "stdio_file.h"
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

// The reason that the failed read gives.
std::string const kReason = std::strerror(EIO);

// The block that the first read gives: where the failed read cuts the file.
constexpr std::size_t kBlock = InputFile::kDefaultBufferSize;

// An input on a file system whose second read, the one after the first
// block, fails with EIO.
struct FailingAfterFirstBlock {
  FailingAfterFirstBlock() {
    file_system.failCall(FaultFileSystem::Call::kRead, 2, EIO);
  }
  FaultFileSystem file_system;
  InputFile input{InputFile::kDefaultBufferSize, file_system};
};

TEST(ReadErrorTest, LoadStopsAtAStudentFileThatFailsAfterItsFirstBlock) {
  std::string const line = recordLine("2020001", "Ana", "Rua A", '1');
  std::string const text =
      "2020001 " + pad("Ana", 32) + " " + pad("Rua A", 32) + " 1\n";
  // Lines of 73 bytes with their LF: the first block ends in the address of
  // line 898. A first line longer by the 52 spaces after its columns moves
  // the edge to the third byte of a registration number.
  std::size_t const lines = kBlock / (line.size() + 1);
  struct Case {
    char const* what;
    std::string first_line;
  } const cases[] = {
      {"inside an address", line},
      {"inside a registration number", line + std::string(52, ' ')},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path const student_file = dir / "alunos.txt";
    fs::path const data_file = dir / "dados.dsk";
    std::string students = c.first_line + "\n";
    // Three blocks and more of lines.
    while (students.size() < 3 * kBlock) students += line + "\n";
    writeFile(student_file, students);
    ASSERT_EQ(students[kBlock - 1] != '\n' && students[kBlock] != '\n', true);
    Stream out;
    Stream err;
    Stream in;
    FailingAfterFirstBlock failing;
    InputFile& input = failing.input;
    ASSERT_TRUE(input
                    .open(student_file.string().c_str(),
                          InputFile::ByteOrderMark::kSkipped)
                    .ok());
    bool loaded = true;
    {
      StdioWritableFile buffer_file(out.get());
      OutputBuffer buffer(buffer_file, 1024);
      StdioWritableFile err_file(err.get(), "standard error");
      StdioReadableFile in_file(in.get());
      Console console(kProgramName, buffer, err_file, in_file);
      // Small blocks, so that the load echoes lines of the first block
      // before it reads the second.
      PipelineShape small;
      small.records_per_block = 16;
      loaded = runLoad(input, student_file.string(), data_file.string(),
                       console, nullptr, small);
      EXPECT_TRUE(console.finishOutput());
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(err.text(), "acesso-direto: " + student_file.string() + ": " +
                              kReason + "\n");
    // The echo of every whole line of the first block, and nothing of the
    // line that the error cut.
    std::string echo;
    for (std::size_t i = 0; i < lines; ++i) echo += text;
    EXPECT_EQ(firstDifference(out.text(), echo), "none");
    EXPECT_FALSE(fs::exists(data_file));
  }
}

TEST(ReadErrorTest, ListingStopsAtAQueryFileThatFailsAfterItsFirstBlock) {
  // "2 1\n" fills the first block to its last four bytes, which start the
  // pair of the case: slot 3 of bucket 1 would be listed from a number cut
  // at the block's edge, where bucket 12 is meant.
  std::size_t const pairs = kBlock / 4 - 1;
  struct Case {
    char const* what;
    std::string edge;
  } const cases[] = {
      {"between two pairs", "2 1\n"},
      {"inside a number", "3  12\n"},
      {"inside a number after its sign", "3 +12\n"},
      {"after a first number", "3  \n12\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path const data_file = dir / "dados.dsk";
    fs::path const query_file = dir / "consultas.txt";
    writeFile(data_file, std::string(TAMANHO_BUCKET, '\0'));
    std::string queries;
    for (std::size_t i = 0; i < pairs; ++i) queries += "2 1\n";
    queries += c.edge;
    // Three blocks and more of pairs.
    while (queries.size() < 3 * kBlock) queries += "2 1\n";
    writeFile(query_file, queries);
    Stream out;
    Stream err;
    Stream in;
    FailingAfterFirstBlock failing;
    InputFile& input = failing.input;
    ASSERT_TRUE(input
                    .open(query_file.string().c_str(),
                          InputFile::ByteOrderMark::kSkipped)
                    .ok());
    bool listed = true;
    {
      StdioWritableFile buffer_file(out.get());
      OutputBuffer buffer(buffer_file, 1024);
      StdioWritableFile err_file(err.get(), "standard error");
      StdioReadableFile in_file(in.get());
      Console console(kProgramName, buffer, err_file, in_file);
      // Small blocks, so that the listing writes lines of the first block
      // before it reads the second.
      PipelineShape small;
      small.records_per_block = 16;
      listed = imprimir(data_file.string(), query_file.string(), console,
                        nullptr, small, &input);
      EXPECT_TRUE(console.finishOutput());
    }
    EXPECT_FALSE(listed);
    // Every pair read whole from the first block is listed: slot 2 of
    // bucket 1 holds a state of 0 and an empty registration number, which
    // prints as is.
    std::string listing = "\n";
    std::size_t const whole = pairs + (c.edge == "2 1\n" ? 1 : 0);
    for (std::size_t i = 0; i < whole; ++i) {
      listing += heading(1, 2) + "   0 \n";
    }
    EXPECT_EQ(firstDifference(out.text(), listing), "none");
    EXPECT_EQ(err.text(),
              "acesso-direto: " + query_file.string() + ": " + kReason + "\n");
  }
}

// The file system's files with one cut: the file at path, once opened and
// sized (mapped, or its size taken), is cut to size bytes before the first
// read of its bytes, as another process that shrinks it then would.
class CutBeforeFirstRead : public FaultFileSystem {
 public:
  CutBeforeFirstRead(fs::path path, std::uint64_t size)
      : path_(std::move(path)), size_(size) {}

  void cut() {
    if (cut_) return;
    cut_ = true;
    std::error_code error;
    fs::resize_file(path_, size_, error);
    refused_ = static_cast<bool>(error);
  }

  // Whether the system refused the cut, as Windows does while the file is
  // mapped.
  bool refused() const { return refused_; }

  Status openToRead(char const* path, std::string const& name,
                    std::unique_ptr<ReadableFile>* file) override {
    Status const opened = FaultFileSystem::openToRead(path, name, file);
    if (*file != nullptr) {
      *file = std::make_unique<Cutting>(*this, std::move(*file));
    }
    return opened;
  }

  Status map(ReadableFile& file,
             std::unique_ptr<FileMapping>* mapping) override {
    Status const mapped =
        FaultFileSystem::map(static_cast<Cutting&>(file).base(), mapping);
    // A mapping has taken the file's size as it was made.
    if (*mapping != nullptr) cut();
    return mapped;
  }

 private:
  // An open file whose reads make the cut first.
  class Cutting final : public ReadableFile {
   public:
    Cutting(CutBeforeFirstRead& owner, std::unique_ptr<ReadableFile> base)
        : ReadableFile(base->name(), base->kind(), base->identity()),
          owner_(owner),
          base_(std::move(base)) {}
    ReadableFile& base() { return *base_; }
    Status read(void* at, std::size_t n, std::size_t* got) override {
      owner_.cut();
      return base_->read(at, n, got);
    }
    Status readAt(std::uint64_t offset, void* at, std::size_t n,
                  std::size_t* got) override {
      owner_.cut();
      return base_->readAt(offset, at, n, got);
    }
    Status size(std::uint64_t* size) override { return base_->size(size); }
    bool readMayWait() override { return base_->readMayWait(); }
    void waitForWriter() override { base_->waitForWriter(); }

   private:
    CutBeforeFirstRead& owner_;
    std::unique_ptr<ReadableFile> base_;
  };

  fs::path const path_;
  std::uint64_t const size_;
  bool cut_ = false;
  bool refused_ = false;
};

// What one run of acesso-inspect gives.
struct Inspected {
  int status;
  std::string out;
  std::string err;
};

Inspected inspectBucket(fs::path const& path, std::uint64_t bucket,
                        FileSystem& file_system) {
  ConsoleCapture capture;
  InspectOptions options;
  options.path = path.string();
  options.bucket = bucket;
  int const status = runInspect(capture.console(), options, file_system);
  return {status, capture.out(), capture.err()};
}

// A bucket past where the file now ends, or cut short by where it ends, is
// told as for a file that short from the start, through a mapping and by
// position alike.
TEST(ReadErrorTest, InspectedBucketOfAFileThatShrinksIsToldAsTheFileNowEnds) {
  std::string content;
  for (std::size_t k = 0; k < 4 * TAMANHO_BUCKET; ++k) {
    content.push_back(static_cast<char>(k * 7 % 251));
  }
  struct Case {
    char const* what;
    std::uint64_t cut;
  } const cases[] = {
      {"cut inside the bucket", 2 * TAMANHO_BUCKET + 100},
      {"cut at its start", 2 * TAMANHO_BUCKET},
      {"cut before it", TAMANHO_BUCKET + 1},
      {"emptied", 0},
  };
  for (bool const refuse_mappings : {false, true}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (refuse_mappings ? ", read by position" : ", mapped"));
      TempDir dir;
      fs::path const path = dir / "dados.dsk";
      writeFile(path, content.substr(0, c.cut));
      FaultFileSystem plain;
      Inspected const short_file = inspectBucket(path, 3, plain);
      writeFile(path, content);
      CutBeforeFirstRead shrinking(path, c.cut);
      shrinking.refuseMappings(refuse_mappings);
      Inspected const shrunk = inspectBucket(path, 3, shrinking);
      // Windows keeps a mapped file from shrinking: nothing to tell there.
      if (shrinking.refused()) continue;
      EXPECT_EQ(shrunk.err, short_file.err);
      EXPECT_EQ(shrunk.out, short_file.out);
      EXPECT_EQ(shrunk.status, short_file.status);
    }
  }
}

// A read that the system fails, where the file still reaches, is the one
// read error.
TEST(ReadErrorTest, InspectedBucketThatFailsToReadGivesTheSystemsReason) {
  for (bool const refuse_mappings : {false, true}) {
    SCOPED_TRACE(refuse_mappings ? "read by position" : "mapped");
    TempDir dir;
    fs::path const path = dir / "dados.dsk";
    writeFile(path, std::string(4 * TAMANHO_BUCKET, '\1'));
    FaultFileSystem failing;
    failing.refuseMappings(refuse_mappings);
    failing.failCall(FaultFileSystem::Call::kRead, 1, EIO);
    Inspected const failed = inspectBucket(path, 3, failing);
    EXPECT_EQ(failed.err, std::string(kProgramName) + ": " + path.string() +
                              ": " + kReason + "\n");
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.status, 1);
  }
}

}  // namespace

}  // namespace acesso
