#include "inspect/inspect.h"

#include <cstring>

#include "format/bucket_check.h"
#include "inspect/bucket_scan.h"
#include "inspect/bucket_view.h"
#include "inspect/inspect_csv.h"
#include "inspect/inspect_summary.h"
#include "inspect/inspect_table.h"
#include "io/escape.h"
#include "listing/bucket_file.h"

namespace {

// Each piece of text goes to the output once it is this long, so memory
// stays bounded whatever the file's size.
constexpr std::size_t kChunk = 1 << 16;

// The output and the error stream, with the reports that end a run.
class Reporter {
 public:
  Reporter(OutputBuffer& out, std::FILE* err, std::string const& path)
      : out_(out), err_(err) {
    appendEscapedName(&path_, path);
  }

  OutputBuffer& out() { return out_; }

  // "acesso-inspect: FILE: <reason>", after what is pending on the output.
  void fileProblem(std::string const& reason) { line(path_ + ": " + reason); }

  // Flushes the output; false, after a line on the error stream, when any
  // write to it failed.
  bool finishOutput() {
    if (out_.flush()) return true;
    line(std::string("standard output: ") + std::strerror(out_.error()));
    return false;
  }

 private:
  void line(std::string const& text) {
    out_.flush();
    std::fprintf(err_, "%s: %s\n", kInspectName, text.c_str());
    std::fflush(err_);
  }

  OutputBuffer& out_;
  std::FILE* const err_;
  std::string path_;
};

void send(OutputBuffer& out, std::string* text) {
  out.append(text->data(), text->size());
  text->clear();
}

// The lines after the output: the tail, then the faults; the status. When
// the output has failed, that is the one line: the file may not have been
// read to its end.
int finish(Reporter& reporter, std::uint64_t tail, std::uint64_t faults) {
  if (!reporter.finishOutput()) return 1;
  if (tail != 0) {
    reporter.fileProblem(std::to_string(tail) +
                         " bytes past the last whole bucket");
  }
  if (faults != 0) {
    reporter.fileProblem(std::to_string(faults) +
                         (faults == 1 ? " slot has" : " slots have") +
                         " faults");
  }
  return tail == 0 && faults == 0 ? 0 : 1;
}

int inspectAll(InspectOptions const& options, Reporter& reporter) {
  BucketScan scan;
  if (!scan.open(options.path.c_str())) {
    reporter.fileProblem(std::strerror(scan.error()));
    return 1;
  }
  InspectSummary summary;
  std::string text;
  options.csv ? appendCsvHeading(&text) : appendTableHeading(&text);
  while (unsigned char const* image = scan.next()) {
    ++summary.buckets;
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      SlotReport const slot = checkSlot(image, i);
      summary.add(slot);
      if (options.csv) {
        appendCsvRow(&text, summary.buckets, i, slot);
      } else {
        appendTableRow(&text, summary.buckets, i, slot);
      }
    }
    if (text.size() < kChunk) continue;
    send(reporter.out(), &text);
    // Once a write has failed the run has failed, and nothing more can be
    // shown: a reader that has gone (a pager, `head`) ends the scan.
    if (!reporter.out().ok()) break;
  }
  if (scan.failed()) {
    send(reporter.out(), &text);
    reporter.finishOutput();
    reporter.fileProblem(std::strerror(scan.error()));
    return 1;
  }
  summary.tail = scan.tail();
  if (!options.csv) appendTableSummary(&text, summary);
  send(reporter.out(), &text);
  return finish(reporter, summary.tail, summary.slots_with_faults);
}

int inspectOne(InspectOptions const& options, Reporter& reporter) {
  BucketFile file;
  if (!file.open(options.path.c_str())) {
    reporter.fileProblem(std::strerror(file.error()));
    return 1;
  }
  std::uint64_t const buckets = file.buckets();
  std::uint64_t const tail = file.size() % TAMANHO_BUCKET;
  if (options.bucket < 1 || options.bucket > buckets) {
    reporter.fileProblem("no bucket " + std::to_string(options.bucket) +
                         ": the file holds " + std::to_string(buckets) +
                         (buckets == 1 ? " whole bucket" : " whole buckets"));
    finish(reporter, tail, 0);
    return 1;
  }
  BucketFile::Miss miss = BucketFile::Miss::kNone;
  unsigned char const* const image =
      file.read(static_cast<std::int64_t>(options.bucket), &miss);
  if (image == nullptr) {
    reporter.fileProblem(std::strerror(file.error()));
    return 1;
  }
  std::string text;
  std::uint64_t faults = 0;
  if (options.csv) appendCsvHeading(&text);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    SlotReport const slot = checkSlot(image, i);
    if (slot.faults != 0) ++faults;
    if (options.csv) appendCsvRow(&text, options.bucket, i, slot);
  }
  if (!options.csv) appendBucketView(&text, image, options.bucket, buckets);
  send(reporter.out(), &text);
  return finish(reporter, tail, faults);
}

}  // namespace

int runInspect(InspectOptions const& options, OutputBuffer& out,
               std::FILE* err) {
  Reporter reporter(out, err, options.path);
  return options.bucket == 0 ? inspectAll(options, reporter)
                             : inspectOne(options, reporter);
}
