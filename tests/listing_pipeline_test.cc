// SPDX-License-Identifier: MIT
#include "listing/listing_pipeline.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "fault_file_system.h"
#include "format/bucket_format.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "number_model.h"
#include "stdio_file.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The text form of the record in slot s of bucket b, as the image below
// stores it.
std::string record(int b, int s) {
  std::string const tag = std::to_string(b) + "." + std::to_string(s);
  return std::to_string(1000000 + 10 * b + s) + " Nome " + tag + " Rua " + tag +
         " " + std::to_string(s);
}

// The image of bucket b: three occupied slots holding record(b, s).
std::string image(int b) {
  std::string bytes(TAMANHO_BUCKET, '\0');
  for (int s = 1; s <= 3; ++s) {
    std::size_t const base = offsetSlot(s - 1);
    std::string const tag = std::to_string(b) + "." + std::to_string(s);
    bytes[base] = 1;
    bytes.replace(base + kMatriculaOffset, 7,
                  std::to_string(1000000 + 10 * b + s));
    bytes.replace(base + kNomeOffset, 5 + tag.size(), "Nome " + tag);
    bytes.replace(base + kEnderecoOffset, 4 + tag.size(), "Rua " + tag);
    bytes[base + kPeriodoOffset] = static_cast<char>(s);
  }
  return bytes;
}

std::string readAll(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  int c;
  while ((c = std::getc(file)) != EOF) text += static_cast<char>(c);
  return text;
}

struct TemporaryFile {
  TemporaryFile() : file(temporaryFile()) {
    if (file == nullptr) throw std::runtime_error("no temporary file");
  }
  ~TemporaryFile() { std::fclose(file); }
  TemporaryFile(TemporaryFile const&) = delete;
  TemporaryFile& operator=(TemporaryFile const&) = delete;
  std::FILE* const file;
};

// What a listing printed: the two streams apart, with the error lines
// written at once and gathered, both in one file, and with the error lines
// merged into the output's buffer (Console::mergeErrorLines), where the
// error stream must stay empty.
struct Printed {
  std::string out;
  std::string err;
  std::string gathered_out;
  std::string gathered_err;
  std::string together;
  std::string merged;
  std::string merged_err;
};

// The data file: buckets 1 to 3 whole, slot 2 of bucket 3 all zeros, and
// the first 100 bytes of bucket 4.
class ListingPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string third = image(3);
    third.replace(offsetSlot(1), kSlotSize, std::string(kSlotSize, '\0'));
    writeFile(data_file(),
              image(1) + image(2) + third + image(4).substr(0, 100));
  }

  std::string data_file() const { return (dir_ / "dados.dsk").string(); }
  std::string query_file() const { return (dir_ / "consultas.txt").string(); }

  // Runs imprimir on out and err (which may be one file).
  void list(PipelineShape shape, std::FILE* out, std::FILE* err,
            bool interleaved, bool merged = false) {
    TemporaryFile in;  // empty: the pause returns at once
    StdioWritableFile buffer_file(out);
    OutputBuffer buffer(buffer_file);
    StdioWritableFile err_file(err, "standard error");
    StdioReadableFile in_file(in.file);
    Console console(kProgramName, buffer, err_file, in_file, interleaved);
    console.setOutputIsTerminal(terminal_);
    if (merged) console.mergeErrorLines();
    EXPECT_TRUE(imprimir(data_file(), query_file(), console, nullptr, shape));
    EXPECT_TRUE(console.finishOutput());
  }

  Printed print(PipelineShape shape) {
    Printed printed;
    {
      TemporaryFile out, err;
      list(shape, out.file, err.file, true);
      printed.out = readAll(out.file);
      printed.err = readAll(err.file);
    }
    {
      TemporaryFile out, err;
      list(shape, out.file, err.file, false);
      printed.gathered_out = readAll(out.file);
      printed.gathered_err = readAll(err.file);
    }
    {
      TemporaryFile both;
      list(shape, both.file, both.file, true);
      printed.together = readAll(both.file);
    }
    TemporaryFile out, err;
    list(shape, out.file, err.file, true, true);
    printed.merged = readAll(out.file);
    printed.merged_err = readAll(err.file);
    return printed;
  }

  TempDir dir_;
  // The output stands for a terminal (Console::setOutputIsTerminal).
  bool terminal_ = false;
};

using Pairs = std::vector<std::pair<int, int>>;  // (slot, bucket)

// What the data file above gives for pairs, read from queries, a file
// named file: each heading and record line, each miss's line after it, with
// the line on which its pair begins, then the warning, if any, on the error
// stream.
Printed expected(std::string const& file, std::string const& queries,
                 Pairs const& pairs, std::string const& warning) {
  Printed want;
  want.out = "\n";
  want.together = "\n";
  NumberScan const scan = modelScan(queries);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    auto const [s, b] = pairs[k];
    std::ptrdiff_t const begins =
        static_cast<std::ptrdiff_t>(scan.starts.at(2 * k));
    std::string const line = std::to_string(
        1 + std::count(queries.begin(), queries.begin() + begins, '\n'));
    char const* reason = nullptr;
    std::string text_form;
    if (s < 1 || s > 3) {
      reason = "slot numbers are 1 to 3";
    } else if (b < 1) {
      reason = "bucket numbers start at 1";
    } else if (b == 4) {
      reason = "the data file ends inside this bucket";
    } else if (b > 4) {
      reason = "the data file ends before this bucket";
    } else {
      text_form = b == 3 && s == 2 ? "   0" : record(b, s);
    }
    std::string const text = heading(b, s) + text_form + " \n";
    want.out += text;
    want.together += text;
    if (reason != nullptr) {
      std::string const miss = "acesso-direto: " + file + ":" + line +
                               ": Bucket " + std::to_string(b) + " Slot " +
                               std::to_string(s) + ": " + reason + "\n";
      want.err += miss;
      want.together += miss;
    }
  }
  want.err += warning;
  want.together += warning;
  want.gathered_out = want.out;
  want.gathered_err = want.err;
  want.merged = want.together;
  return want;
}

void expectPrinted(Printed const& got, Printed const& want) {
  EXPECT_EQ(firstDifference(got.out, want.out), "none");
  EXPECT_EQ(firstDifference(got.err, want.err), "none");
  EXPECT_EQ(firstDifference(got.gathered_out, want.gathered_out), "none");
  EXPECT_EQ(firstDifference(got.gathered_err, want.gathered_err), "none");
  EXPECT_EQ(firstDifference(got.together, want.together), "none");
  EXPECT_EQ(firstDifference(got.merged, want.merged), "none");
  EXPECT_EQ(got.merged_err, "");
}

// Every shape of the pipeline prints what the default one prints, and
// that is what the data file holds, whatever block edge a pair, a miss,
// the stop or a single number falls on.
TEST_F(ListingPipelineTest, EveryShapePrintsTheSameListing) {
  std::string const warning = "acesso-direto: " + query_file() + ":";
  // Pairs, hits and misses mixed, enough for several groups of lookups.
  std::string many;
  Pairs many_pairs;
  for (int k = 0; k < 150; ++k) {
    int const s = k % 5;      // 0 and 4 miss
    int const b = k % 7 - 1;  // -1, 0, 4 and 5 miss
    many += std::to_string(s) + (k % 3 == 0 ? "\n" : " ") + std::to_string(b) +
            (k % 4 == 0 ? "\r\n" : "\t");
    many_pairs.emplace_back(s, b);
  }
  // The bucket number 12 cut in two by the end of the input's first block.
  std::string const across =
      std::string(InputFile::kDefaultBufferSize - 3, ' ') + "2 12 1 1\n";
  struct Case {
    char const* what;
    std::string queries;
    Pairs pairs;
    std::string warning;
  } const cases[] = {
      {"no pairs", "", {}, ""},
      {"hits",
       "1 1 2 1 3 1 1 2 2 2 3 2 1 3 2 3 3 3",
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
       ""},
      {"misses of every kind, then a hit",
       "4 1 0 1 -1 2 2 0 1 -7 1 4 3 4 1 5 1 2147483647 2 2",
       {{4, 1},
        {0, 1},
        {-1, 2},
        {2, 0},
        {1, -7},
        {1, 4},
        {3, 4},
        {1, 5},
        {1, 2147483647},
        {2, 2}},
       ""},
      {"CR LF", "1 1\r\n3 2\r\n9 9\r\n", {{1, 1}, {3, 2}, {9, 9}}, ""},
      {"a pair on two lines",
       "1\n1\n3\n2\n5\n2\n",
       {{1, 1}, {3, 2}, {5, 2}},
       ""},
      {"stop after two pairs",
       "1 1 2 9\nfim 3 3\n",
       {{1, 1}, {2, 9}},
       warning + "2: reading stops at 'fim': not an integer\n"},
      {"stop after five pairs",
       "1 1 2 2 3 3 0 0 1 2 99999999999 1",
       {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 2}},
       warning + "1: reading stops at '99999999999': a number outside the "
                 "32-bit range\n"},
      {"a single number last",
       "1 1\n2 6\n3",
       {{1, 1}, {2, 6}},
       warning + "3: a single number at the end has no pair and is ignored\n"},
      {"a number across the input's blocks", across, {{2, 12}, {1, 1}}, ""},
      {"hits and misses mixed", many, many_pairs, ""},
  };
  struct Shape {
    int threads;
    std::size_t records_per_block;
  };
  std::vector<Shape> shapes;
  for (int threads : {1, 2, 7}) {
    for (std::size_t per_block : {1u, 2u, 3u, 5u, 0u}) {
      shapes.push_back({threads, per_block});
    }
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(query_file(), c.queries);
    Printed const want = expected(query_file(), c.queries, c.pairs, c.warning);
    Printed const by_default = print(PipelineShape{});
    expectPrinted(by_default, want);
    for (Shape const& shape : shapes) {
      SCOPED_TRACE("threads " + std::to_string(shape.threads) +
                   ", pairs per block " +
                   std::to_string(shape.records_per_block));
      expectPrinted(
          print(PipelineShape{shape.threads, shape.records_per_block}),
          by_default);
    }
  }
}

// What the sequential reader, QueryReader, reads from the file at path:
// its pairs, and the warnings at the end of the listing that its end state
// gives, as the program writes them.
std::pair<Pairs, std::string> readSequentially(std::string const& path) {
  InputFile input(7);
  Pairs pairs;
  std::string warning;
  if (!input.open(path.c_str(), InputFile::ByteOrderMark::kSkipped).ok()) {
    ADD_FAILURE() << "cannot open " << path;
    return {pairs, warning};
  }
  QueryReader reader(input);
  std::int32_t slot, bucket;
  std::uint64_t line;
  while (reader.next(&slot, &bucket, &line)) pairs.emplace_back(slot, bucket);
  QueryReader::End const end = reader.end();
  std::string const prefix = "acesso-direto: " + path + ":";
  if (end.stop == QueryReader::Stop::kNotANumber ||
      end.stop == QueryReader::Stop::kOutOfRange) {
    warning += prefix + std::to_string(end.stop_line) + ": " +
               stopWarning(end, false) + "\n";
  }
  if (end.lone_number_line != 0) {
    warning += prefix + std::to_string(end.lone_number_line) +
               ": a single number at the end has no pair and is ignored\n";
  }
  return {pairs, warning};
}

#ifndef _WIN32
// Writes text into the FIFO at path, a few bytes a write, from a thread of
// its own; a reader that stops early makes the rest of the writes fail,
// which the thread, SIGPIPE blocked, takes as the end.
class FifoWriter {
 public:
  FifoWriter(std::string const& path, std::string const& text, std::size_t piece)
      : thread_([path, text, piece] {
          sigset_t pipe_signal;
          sigemptyset(&pipe_signal);
          sigaddset(&pipe_signal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
          int const fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          if (fd < 0) return;
          for (std::size_t at = 0; at < text.size(); at += piece) {
            std::size_t const n = std::min(piece, text.size() - at);
            if (::write(fd, text.data() + at, n) != static_cast<ssize_t>(n)) {
              break;
            }
          }
          ::close(fd);
        }) {}
  ~FifoWriter() { thread_.join(); }
  FifoWriter(FifoWriter const&) = delete;
  FifoWriter& operator=(FifoWriter const&) = delete;

 private:
  std::thread thread_;
};
#endif

// The query file read in blocks of raw bytes that every thread parses
// gives what the sequential reader gives, pairs, lines, stop and single
// number alike, wherever a block's edge falls: tiny blocks and a shifting
// start put each number, sign, line end, CR LF, bad item, number out of
// range, long item and lone last number at an edge, on files and on pipes.
TEST_F(ListingPipelineTest, BlocksOfBytesReadAsTheSequentialReader) {
  struct Case {
    char const* what;
    std::string lead;  // a byte-order mark, before the shifting spaces
    std::string body;
  } const cases[] = {
      {"numbers", "", "1 1\n2 2\n3 3\n1 2\n"},
      {"signs", "", "+1 -2\n+3 +1\n1 -1 -0 +2\n"},
      {"CR LF and blank lines", "", "1 1\r\n2 2\r\n\r\n\r\n3 1\r\n2 3\r\n"},
      {"one number a line, the last alone", "", "1\n1\n2\n2\n3\n3\n1\n"},
      {"an odd line first", "", "1\n2 2\n3 3\n1 2\n2 1\n"},
      {"a lone last number without a line end", "", "1 1\n2 2 3"},
      {"a bad item", "", "1 1 2 2\nx9 3 3\n"},
      {"a bad item after a single number", "", "1 1\n2 2 3 x 1 1\n"},
      {"a number out of range", "", "1 1\n2 2 2147483648 1\n"},
      {"the bounds", "", "1 -2147483648 2 2147483647\n-2147483649 1\n"},
      {"a number then an item", "", "1 1 3.7 2\n"},
      {"signs that join numbers", "", "1-2+3 1\n2-2 3\n"},
      {"leading zeros longer than a block", "",
       "1 1\n00000000000000000000000000000000000000001 2 2 2\n"},
      {"a long bad item", "",
       "1 1 2 " + std::string(40, 'x') + " 3 3\n"},
      {"a long number out of range", "",
       "1 1\n2 " + std::string(40, '7') + "\n"},
      {"a sign alone last", "", "1 1 -"},
      {"a byte-order mark", "\xef\xbb\xbf", "1 1\n2 2\n"},
  };
  std::vector<PipelineShape> shapes;
  for (int threads : {1, 2, 7}) {
    for (std::size_t per_block : {1u, 2u, 3u, 4u, 5u, 6u}) {
      shapes.push_back(PipelineShape{threads, per_block});
    }
  }
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t shift = 0; shift < 5; ++shift) {
      SCOPED_TRACE("shifted by " + std::to_string(shift));
      std::string const text = c.lead + std::string(shift, ' ') + c.body;
      fs::remove(query_file());
      writeFile(query_file(), text);
      auto const [pairs, warning] = readSequentially(query_file());
      // The mark is no part of the numbers' text.
      std::string const want =
          expected(query_file(), text.substr(c.lead.size()), pairs, warning)
              .together;
      for (PipelineShape const& shape : shapes) {
        SCOPED_TRACE("threads " + std::to_string(shape.threads) +
                     ", pairs per block " +
                     std::to_string(shape.records_per_block));
        TemporaryFile both;
        list(shape, both.file, both.file, true);
        EXPECT_EQ(firstDifference(readAll(both.file), want), "none");
      }
#ifndef _WIN32
      fs::remove(query_file());
      ASSERT_EQ(::mkfifo(query_file().c_str(), 0600), 0);
      for (PipelineShape const& shape : shapes) {
        if (shape.records_per_block % 2 == 0) continue;
        for (std::size_t piece : {1u, 4u}) {
          SCOPED_TRACE("from a pipe, " + std::to_string(piece) +
                       " bytes a write, threads " +
                       std::to_string(shape.threads) + ", pairs per block " +
                       std::to_string(shape.records_per_block));
          FifoWriter writer(query_file(), text, piece);
          TemporaryFile both;
          list(shape, both.file, both.file, true);
          EXPECT_EQ(firstDifference(readAll(both.file), want), "none");
        }
      }
#endif
    }
  }
}

// A bucket of hostile records: a name that sets the window title and clears
// the screen, a name whose LF would forge a heading line, and an address
// with a TAB, a zero-width space, a backslash, a byte that is no UTF-8 and
// a C1 control.
std::string hostileImage() {
  std::string bytes = image(2);
  std::string const names[] = {"Eva\x1b]0;PWNED\x07\x1b[2J",
                               "Li\nBucket 9 \t Slot 9 \nX", "Nome 2.3"};
  for (int s = 1; s <= 3; ++s) {
    std::size_t const base = offsetSlot(s - 1);
    bytes.replace(base + kNomeOffset, COMPRIMENTO_NOME,
                  std::string(COMPRIMENTO_NOME, '\0'));
    bytes.replace(base + kNomeOffset, names[s - 1].size(), names[s - 1]);
  }
  std::string const address = "Rua\t\xe2\x80\x8b\\\xff\xc2\x9b";
  bytes.replace(offsetSlot(2) + kEnderecoOffset, address.size(), address);
  return bytes;
}

// At a terminal the bytes of the records are escaped, whatever path their
// lookup takes (a group under one recovery point, or one at a time after a
// slot of zeros) and in every shape; the headings keep their TAB, the miss
// lines their place. Into a file the same records are written as they are.
TEST_F(ListingPipelineTest, AtATerminalRecordBytesAreEscaped) {
  std::string third = image(3);
  third.replace(offsetSlot(1), kSlotSize, std::string(kSlotSize, '\0'));
  writeFile(data_file(), image(1) + hostileImage() + third);
  // Hostile records in a group of their own, then beside the slot of zeros
  // and a miss.
  writeFile(query_file(), "1 2 2 2 3 2\n1 2 2 3 9 2 3 2\n");
  std::string const raw[] = {
      "1000021 Eva\x1b]0;PWNED\x07\x1b[2J Rua 2.1 1",
      "1000022 Li\nBucket 9 \t Slot 9 \nX Rua 2.2 2",
      "1000023 Nome 2.3 Rua\t\xe2\x80\x8b\\\xff\xc2\x9b 3"};
  std::string const shown[] = {
      "1000021 Eva\\x1b]0;PWNED\\x07\\x1b[2J Rua 2.1 1",
      "1000022 Li\\x0aBucket 9 \\x09 Slot 9 \\x0aX Rua 2.2 2",
      "1000023 Nome 2.3 Rua\\x09\\xe2\\x80\\x8b\\x5c\\xff\\xc2\\x9b 3"};
  std::string const miss = "acesso-direto: " + query_file() +
                           ":2: Bucket 2 Slot 9: slot numbers are 1 to 3\n";
  for (bool const terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "at a terminal" : "into a file");
    terminal_ = terminal;
    std::string const* const text = terminal ? shown : raw;
    Printed want;
    std::string const first =
        "\n" + heading(2, 1) + text[0] + " \n" + heading(2, 2) + text[1] +
        " \n" + heading(2, 3) + text[2] + " \n" + heading(2, 1) + text[0] +
        " \n" + heading(3, 2) + "   0 \n" + heading(2, 9) + " \n";
    std::string const last = heading(2, 3) + text[2] + " \n";
    want.out = want.gathered_out = first + last;
    want.err = want.gathered_err = miss;
    want.together = want.merged = first + miss + last;
    expectPrinted(print(PipelineShape{}), want);
    for (int threads : {1, 2, 7}) {
      for (std::size_t per_block : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE("threads " + std::to_string(threads) +
                     ", pairs per block " + std::to_string(per_block));
        expectPrinted(print(PipelineShape{threads, per_block}), want);
      }
    }
  }
}

// The phase run block by block, the data file shrunk between two blocks
// while it stays mapped: the lookups that would read the pages that the
// file no longer holds, or the zeros that the system supplies in the rest
// of its last page, are done again one by one, and their misses say how
// the file ends now.
TEST(ListingPhaseTest, DataFileShrunkBetweenBlocksGivesTheMissesOfItsNewEnd) {
  TempDir dir;
  fs::path const data = dir / "dados.dsk";
  fs::path const queries = dir / "consultas.txt";
  std::string buckets;
  for (int b = 1; b <= 60; ++b) buckets += image(b);  // four pages and more
  writeFile(data, buckets);
  // Three pairs a block at most: the first block holds the first two
  // pairs. Those after hold a slot past the new end in its last page, one
  // in the rest of that page, hits before the new end, and a slot in a
  // page that is gone.
  writeFile(queries, "1 1 2 2 3 1\n3 2 1 10 1 1\n3 50 2 1\n");
  std::unique_ptr<BucketFile> data_file;
  ASSERT_TRUE(openBucketFile(data.string().c_str(), &data_file).ok());
  InputFile input;
  ASSERT_TRUE(input.open(queries.string().c_str()).ok());
  QueryReader pairs(input);
  TemporaryFile out, in;
  std::string printed;
  {
    StdioWritableFile buffer_file(out.file);
    OutputBuffer buffer(buffer_file);
    StdioWritableFile err_file(out.file, "standard error");
    StdioReadableFile in_file(in.file);
    Console console(kProgramName, buffer, err_file, in_file);
    ListingPhase phase(pairs, input, "consultas", *data_file, console, 3);
    std::unique_ptr<PipelineBlock> block = phase.newBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(phase.read(*block), PipelinePhase::Read::kBlock);
    phase.work(*block);
    ASSERT_TRUE(phase.write(*block));
    std::error_code error;
    fs::resize_file(data, TAMANHO_BUCKET + 100, error);
    if (error) GTEST_SKIP() << "this system cannot shrink an open file";
    PipelinePhase::Read read;
    do {
      read = phase.read(*block);
      if (read == PipelinePhase::Read::kNone) break;
      phase.work(*block);
      ASSERT_TRUE(phase.write(*block));
    } while (read == PipelinePhase::Read::kBlock);
    EXPECT_TRUE(console.finishOutput());
  }
  printed = readAll(out.file);
  EXPECT_EQ(printed,
            heading(1, 1) + record(1, 1) + " \n" + heading(2, 2) +
                record(2, 2) + " \n" + heading(1, 3) + record(1, 3) + " \n" +
                heading(2, 3) + " \n" +
                "acesso-direto: consultas:2: Bucket 2 Slot 3: the data file "
                "ends inside this bucket\n" +
                heading(10, 1) + " \n" +
                "acesso-direto: consultas:2: Bucket 10 Slot 1: the data file "
                "ends before this bucket\n" +
                heading(1, 1) + record(1, 1) + " \n" + heading(50, 3) + " \n" +
                "acesso-direto: consultas:3: Bucket 50 Slot 3: the data file "
                "ends before this bucket\n" +
                heading(1, 2) + record(1, 2) + " \n");
}

// Blocks read in turn and then worked on all at once, each on a thread of
// its own, through the mapping and through the stream reads that do
// without it: each block's text is its own, as if made one after another.
TEST(ListingPhaseTest, BlocksWorkedOnAtOnceGiveEachItsOwnText) {
  TempDir dir;
  fs::path const data = dir / "dados.dsk";
  fs::path const queries = dir / "consultas.txt";
  std::string buckets;
  for (int b = 1; b <= 40; ++b) buckets += image(b);
  writeFile(data, buckets);
  std::string query_text;
  std::string want;
  for (int k = 0; k < 8 * 37; ++k) {
    int const s = k % 3 + 1;
    int const b = k % 43 + 1;  // 41 to 43 miss
    query_text += std::to_string(s) + " " + std::to_string(b) + "\n";
    want += heading(b, s) + (b <= 40 ? record(b, s) : "") + " \n";
    if (b > 40) {
      want += "acesso-direto: consultas:" + std::to_string(k + 1) +
              ": Bucket " + std::to_string(b) + " Slot " + std::to_string(s) +
              ": the data file ends before this bucket\n";
    }
  }
  writeFile(queries, query_text);
  for (bool const refused : {false, true}) {
    SCOPED_TRACE(refused ? "without the mapping" : "mapped");
    FaultFileSystem file_system;
    file_system.refuseMappings(refused);
    std::unique_ptr<BucketFile> data_file;
    ASSERT_TRUE(
        openBucketFile(data.string().c_str(), &data_file, file_system).ok());
    InputFile input;
    ASSERT_TRUE(input.open(queries.string().c_str()).ok());
    QueryReader pairs(input);
    TemporaryFile out, in;
    {
      StdioWritableFile buffer_file(out.file);
      OutputBuffer buffer(buffer_file);
      StdioWritableFile err_file(out.file, "standard error");
      StdioReadableFile in_file(in.file);
      Console console(kProgramName, buffer, err_file, in_file);
      ListingPhase phase(pairs, input, "consultas", *data_file, console, 37);
      std::vector<std::unique_ptr<PipelineBlock>> blocks;
      for (;;) {
        blocks.push_back(phase.newBlock());
        ASSERT_NE(blocks.back(), nullptr);
        PipelinePhase::Read const read = phase.read(*blocks.back());
        if (read == PipelinePhase::Read::kNone) blocks.pop_back();
        if (read != PipelinePhase::Read::kBlock) break;
      }
      EXPECT_GE(blocks.size(), 8u);
      std::vector<std::thread> workers;
      for (auto& block : blocks) {
        workers.emplace_back([&phase, &block] { phase.work(*block); });
      }
      for (std::thread& worker : workers) worker.join();
      for (auto& block : blocks) ASSERT_TRUE(phase.write(*block));
      EXPECT_TRUE(console.finishOutput());
    }
    EXPECT_EQ(firstDifference(readAll(out.file), want), "none");
  }
}

// Reads of the data file that fail, put in by the file system: a fault in
// a group's recovery point has the group read again slot by slot, with the
// same text; a slot's read that fails is that pair's miss alone, whether
// the file is mapped or not.
TEST(ListingPhaseTest, FailedReadsOfTheDataFileAreMissesOfTheirPairsAlone) {
  using Call = FaultFileSystem::Call;
  TempDir dir;
  fs::path const data = dir / "dados.dsk";
  fs::path const queries = dir / "consultas.txt";
  writeFile(data, image(1) + image(2));
  writeFile(queries, "1 1\n2 2\n3 1\n");
  std::string const found = heading(1, 1) + record(1, 1) + " \n" +
                            heading(2, 2) + record(2, 2) + " \n" +
                            heading(1, 3) + record(1, 3) + " \n";
  std::string const second_missed =
      heading(1, 1) + record(1, 1) + " \n" + heading(2, 2) + " \n" +
      "acesso-direto: consultas:2: Bucket 2 Slot 2: the data file could not "
      "be read here\n" +
      heading(1, 3) + record(1, 3) + " \n";
#if defined(ACESSO_TEST_MAPPING)
  bool const maps = true;
#else
  bool const maps = false;
#endif
  struct Case {
    char const* what;
    bool mapped;
    std::vector<int> failed_reads;  // which reads fail, from 1
    std::string const& want;
  } const cases[] = {
      {"the group's recovery point faults", true, {1}, found},
      {"the group's recovery point, then a slot's read",
       true,
       {1, 3},
       second_missed},
      {"a slot's read without the mapping", false, {2}, second_missed},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mapped && !maps) continue;
    FaultFileSystem file_system;
    file_system.refuseMappings(!c.mapped);
    std::unique_ptr<BucketFile> data_file;
    ASSERT_TRUE(
        openBucketFile(data.string().c_str(), &data_file, file_system).ok());
    ASSERT_EQ(data_file->mapped(), c.mapped);
    for (int nth : c.failed_reads) file_system.failCall(Call::kRead, nth, EIO);
    InputFile input;
    ASSERT_TRUE(input.open(queries.string().c_str()).ok());
    QueryReader pairs(input);
    TemporaryFile out, in;
    {
      StdioWritableFile buffer_file(out.file);
      OutputBuffer buffer(buffer_file);
      StdioWritableFile err_file(out.file, "standard error");
      StdioReadableFile in_file(in.file);
      Console console(kProgramName, buffer, err_file, in_file, true);
      ListingPhase phase(pairs, input, "consultas", *data_file, console, 8);
      std::unique_ptr<PipelineBlock> block = phase.newBlock();
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(phase.read(*block), PipelinePhase::Read::kLast);
      phase.work(*block);
      ASSERT_TRUE(phase.write(*block));
      EXPECT_TRUE(console.finishOutput());
    }
    EXPECT_EQ(readAll(out.file), c.want);
    EXPECT_EQ(data_file->status().code(), &c.want == &found ? 0 : EIO);
  }
}

}  // namespace

}  // namespace acesso
