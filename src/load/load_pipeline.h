// SPDX-License-Identifier: MIT
// LoadPhase: the load as a phase of the pipeline: the student file's record
// lines taken in blocks, each block's records cut, echoed as text and
// encoded as the data file's bytes, and the blocks written in order.
#ifndef ACESSO_LOAD_LOAD_PIPELINE_H_
#define ACESSO_LOAD_LOAD_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "datafile/bucket_writer.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/text_encoding.h"
#include "load/line_reader.h"
#include "pipeline/pipeline.h"

namespace acesso {

class LoadPhase : public PipelinePhase {
 public:
  // Records in a block by default: a block's buffers then take about 3 MiB,
  // and each write of its echo or its bytes about 1 MiB, the size where
  // writes cost the system least per byte.
  static constexpr std::size_t kRecordsPerBlock = 12288;

  // The record lines with a fault (LineFault) that a run names in a
  // warning each; those after them are counted in one more warning.
  static constexpr std::size_t kNamedFaults = 10;

  // Reads the record lines of students, which is open, through lines; echoes
  // each record on console's output, unless echo is false, and appends the
  // images to data, which is open. A block holds records_per_block records
  // at most, taken as 1 to kRecordsPerBlock, so that memory stays bounded
  // whatever is asked. students_name names the student file in the
  // warnings, as messages show it.
  LoadPhase(InputFile& students, LineReader& lines, Console& console,
            BucketWriter& data, std::size_t records_per_block,
            char const* students_name, bool echo = true);

  std::unique_ptr<PipelineBlock> newBlock() override;

  // Takes the next lines, whole, up to records_per_block of them, to the
  // end of the file or to a read error; the last two end the input. A line
  // longer than a block makes a block of its own, of its kept part. When the
  // block holds a line and the next one is not in hand yet, a refill that could
  // wait for it (InputFile::mayWait) is left to the next block, so that what
  // has come is echoed first. At a terminal the empty line that ends the
  // records ends the input too: what would follow it is not typed yet.
  // Elsewhere the lines after it are read as well, so that a read error
  // anywhere fails the load, and counted.
  Read read(PipelineBlock& block) override;

  // Cuts each record line of the block, up to the empty line that ends the
  // records, and makes its echo line and its bytes of the data file, and
  // notes the lines with a fault, the first kNamedFaults of them: a
  // record that starts a bucket brings the bucket's reserved word before its
  // slot, and the block that ends the records brings the free slots that
  // complete the last bucket. It counts the non-empty lines after the empty
  // line too.
  void work(PipelineBlock& block) override;

  // The data file's bytes are the lead stream (PipelinePhase::writeLead),
  // a role apart where the data file is a regular file
  // (BucketWriter::regularFile): its bytes then reach the system at the
  // same time as the echo, from another thread. Elsewhere (a pipe named as
  // the data file may be the output) each block's bytes go before its
  // echo, so that a block's buckets come before its echo.
  bool leadApart() const override { return data_apart_; }

  // Appends the block's bytes to the data file, unless the records ended
  // in a block before. False when the data file fails, whose failure is
  // left for the end of the run to report.
  bool writeLead(PipelineBlock& block) override;

  // The echo on the output (a failure is left for the end of the run to
  // report), with a warning for each line with a fault, up to kNamedFaults
  // in the run. Where the output and the error stream show in one place,
  // each warning follows the echo of its line. A block after the empty line
  // only adds its non-empty lines to the count.
  bool write(PipelineBlock& block) override;

  // Once both are written: in the block that ends the records the count of
  // the lines with a fault that were not named, then the read error that
  // ends the input, reported. False when the data file did not take the
  // block's bytes, after a read error too, so that no later block's echo
  // goes out before the bytes of the blocks before it are stored.
  bool written(PipelineBlock& block) override;

  // How the lines that hold bytes of 0x80 and more are read
  // (readRecordColumns); auto unless set before the run.
  void setEncoding(Encoding encoding) { encoding_ = encoding; }

  // After the run: the number of the empty line that ends the records, from
  // 1, when the block that reached it was written; otherwise 0.
  std::uint64_t emptyLine() const { return empty_line_; }

  // After the run: the non-empty lines after that empty line.
  std::uint64_t linesAfter() const { return lines_after_; }

  // After the run: whether any line read held a byte of 0x80 or more (with
  // --encoding bytes, never: its text is not looked at).
  bool nonAscii() const { return non_ascii_; }

  // After the run: whether a read error of the student file was reported.
  bool readFailed() const { return read_failed_; }

 private:
  InputFile& students_;
  LineReader& lines_;
  Console& console_;
  BucketWriter& data_;
  std::size_t const records_per_block_;
  char const* const students_name_;
  bool const echo_;
  // The data file's bytes are written at the same time as the echo: it is
  // a regular file.
  bool const data_apart_;
  Encoding encoding_ = Encoding::kAuto;

  // The two ways of read(): whole lines in bulk, and one line at a time at
  // a terminal.
  Read readLines(PipelineBlock& block);
  Read readTyped(PipelineBlock& block);
  // readLines' read of up to want bytes at at, read on until a line ends
  // in them where the input comes as it is written; *lf is set to the
  // last line end in them, or null. Returns the bytes read.
  std::size_t readToLineEnd(char* at, std::size_t want, char const** lf);
  // readLines' end of a read of got bytes at at, of want asked for, in
  // which no line ends: the end of the file, or a line too long for the
  // block, which then goes to a block of its own, cut to its kept part.
  Read readWithoutLineEnd(PipelineBlock& block, char* at, std::size_t got,
                          std::size_t want);
  // Adds to block the whole lines among the got bytes just read at at, up
  // to the one that ends at lf and to records_per_block lines, and puts the
  // bytes after them back into the input.
  void takeLines(PipelineBlock& block, char const* at, char const* lf,
                 std::size_t got);
  // Adds a line's kept part (LineReader) to block as a line of its own.
  void appendKeptLine(PipelineBlock& block, std::string_view line);
  // write()'s: the block's echo, with the warnings of its lines with a
  // fault.
  void writeEchoAndWarnings(PipelineBlock& block);

  // read()'s: the index of the next line, from 0.
  std::uint64_t next_line_ = 0;
  // writeLead()'s: the records have ended in a block written before.
  bool data_over_ = false;
  // write()'s and written()'s.
  std::uint64_t empty_line_ = 0;
  std::uint64_t lines_after_ = 0;
  bool read_failed_ = false;
  bool non_ascii_ = false;
  std::uint64_t faults_named_ = 0;
  std::uint64_t last_named_line_ = 0;
  std::uint64_t faults_unnamed_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_LOAD_LOAD_PIPELINE_H_
