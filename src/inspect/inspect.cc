#include "inspect/inspect.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "datafile/bucket_file.h"
#include "datafile/bucket_scan.h"
#include "format/bucket_check.h"
#include "inspect/bucket_view.h"
#include "inspect/inspect_csv.h"
#include "inspect/inspect_summary.h"
#include "inspect/inspect_table.h"
#include "io/escape.h"
#include "io/input_file.h"

namespace acesso {

namespace {

// Each piece of text goes to the output once it is this long, so memory
// stays bounded whatever the file's size.
constexpr std::size_t kChunk = 1 << 16;

// The output and the error stream, with the reports that end a run.
class Reporter {
 public:
  Reporter(OutputBuffer& out, std::FILE* err, std::string const& path)
      : out_(out), err_(err) {
    appendEscapedName(&path_, InputFile::messageName(path.c_str()));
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
  if (Status const opened = scan.open(options.path.c_str()); !opened.ok()) {
    reporter.fileProblem(std::strerror(opened.code()));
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
      if (options.faults && slot.faults == 0 && slot.ignored == 0) continue;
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
  if (!scan.status().ok()) {
    send(reporter.out(), &text);
    reporter.finishOutput();
    reporter.fileProblem(std::strerror(scan.status().code()));
    return 1;
  }
  summary.tail = scan.tail();
  if (!options.csv) appendTableSummary(&text, summary);
  send(reporter.out(), &text);
  return finish(reporter, summary.tail, summary.slots_with_faults);
}

// One bucket of a file and what the file holds around it.
struct FoundBucket {
  unsigned char const* image = nullptr;  // null when the file has none
  std::uint64_t buckets = 0;             // whole buckets in the file
  std::uint64_t tail = 0;                // bytes past the last of them
};

// True when the system gives path's size beforehand: a regular file, not
// empty as it says (files under /proc say so and hold text).
bool sizeKnown(std::string const& path) {
  if (InputFile::namesStandardInput(path.c_str())) return false;
  std::error_code ignored;  // what cannot be asked is read front to back
  std::filesystem::path const name(path);
  if (!std::filesystem::is_regular_file(name, ignored)) return false;
  std::uintmax_t const size = std::filesystem::file_size(name, ignored);
  return size != 0 && size != static_cast<std::uintmax_t>(-1);
}

// Finds bucket number by its position in file. False, the problem
// reported, when it cannot be read.
bool findByPosition(BucketFile& file, std::uint64_t number, Reporter& reporter,
                    FoundBucket* found) {
  found->buckets = file.buckets();
  found->tail = file.size() % TAMANHO_BUCKET;
  if (number > found->buckets) return true;
  BucketFile::Miss miss = BucketFile::Miss::kNone;
  found->image = file.read(static_cast<std::int64_t>(number), &miss);
  if (found->image != nullptr) return true;
  reporter.fileProblem(std::strerror(file.status().code()));
  return false;
}

// Finds bucket number by reading the whole file front to back, as the scan
// of every bucket does, its image kept in *copy. False, the problem
// reported, when it cannot be read.
bool findByScan(BucketScan& scan, std::uint64_t number,
                unsigned char (&copy)[TAMANHO_BUCKET], Reporter& reporter,
                FoundBucket* found) {
  while (unsigned char const* image = scan.next()) {
    if (++found->buckets == number) {
      std::memcpy(copy, image, TAMANHO_BUCKET);
      found->image = copy;
    }
  }
  if (!scan.status().ok()) {
    reporter.fileProblem(std::strerror(scan.status().code()));
    return false;
  }
  found->tail = scan.tail();
  return true;
}

int inspectOne(InspectOptions const& options, Reporter& reporter) {
  char const* const path = options.path.c_str();
  BucketFile file;
  BucketScan scan;
  unsigned char copy[TAMANHO_BUCKET];
  bool const by_position = sizeKnown(options.path);
  Status const opened = by_position ? file.open(path) : scan.open(path);
  if (!opened.ok()) {
    reporter.fileProblem(std::strerror(opened.code()));
    return 1;
  }
  FoundBucket found;
  if (by_position ? !findByPosition(file, options.bucket, reporter, &found)
                  : !findByScan(scan, options.bucket, copy, reporter, &found)) {
    return 1;
  }
  std::uint64_t const buckets = found.buckets;
  std::uint64_t const tail = found.tail;
  unsigned char const* const image = found.image;
  if (image == nullptr) {
    reporter.fileProblem("no bucket " + std::to_string(options.bucket) +
                         ": the file holds " + std::to_string(buckets) +
                         (buckets == 1 ? " whole bucket" : " whole buckets"));
    finish(reporter, tail, 0);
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

}  // namespace acesso
