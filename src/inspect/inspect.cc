// SPDX-License-Identifier: MIT
#include "inspect/inspect.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "datafile/bucket_file.h"
#include "datafile/bucket_scan.h"
#include "format/bucket_check.h"
#include "inspect/inspect_csv.h"
#include "inspect/inspect_form.h"
#include "inspect/inspect_map.h"
#include "inspect/inspect_summary.h"
#include "inspect/inspect_table.h"
#include "i18n/translate.h"
#include "io/console.h"
#include "io/input_file.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {

namespace {

// Each piece of text goes to the output once it is this long, so memory
// stays bounded whatever the file's size.
constexpr std::size_t kChunk = 1 << 16;

std::unique_ptr<InspectForm> makeForm(InspectOptions const& options,
                                      Console const& console,
                                      OpenFile const& output) {
  bool const utf8 = console.showsUtf8();
  switch (options.form) {
    case InspectOptions::Form::kCsv:
      return std::make_unique<InspectCsv>(utf8);
    case InspectOptions::Form::kMap:
      return std::make_unique<InspectMap>(options.map_look);
    case InspectOptions::Form::kTable:
      break;
  }
  return std::make_unique<InspectTable>(
      tableWidth(terminalColumns(output), std::getenv("COLUMNS")), utf8);
}

void send(OutputBuffer& out, std::string* text) {
  out.append(text->data(), text->size());
  text->clear();
}

// The lines after the output: the tail, then the faults; the status. When
// the output has failed, that is the one line: the file may not have been
// read to its end.
int finish(Console& console, char const* path, std::uint64_t tail,
           std::uint64_t faults) {
  if (!console.finishOutput()) return 1;
  if (tail != 0) {
    console.report(InputFile::messageName(path),
                   // TRANSLATORS: English says "bytes" for 1 too.
                   fill(trn("%s bytes past the last whole bucket",
                            "%s bytes past the last whole bucket", tail),
                        {std::to_string(tail)}));
  }
  if (faults != 0) {
    console.report(InputFile::messageName(path),
                   fill(trn("%s slot has faults", "%s slots have faults",
                            faults),
                        {std::to_string(faults)}));
  }
  return tail == 0 && faults == 0 ? 0 : 1;
}

int inspectAll(Console& console, InspectOptions const& options,
               FileSystem& file_system) {
  char const* const path = options.path.c_str();
  BucketScan scan(BucketScan::kDefaultBucketsPerBlock, file_system);
  if (Status const opened = scan.open(path); !opened.ok()) {
    console.report(opened);
    return 1;
  }
  std::unique_ptr<InspectForm> const form =
      makeForm(options, console, file_system.standardOutput());
  InspectSummary summary;
  std::string text;
  form->appendHeading(&text);
  while (unsigned char const* image = scan.next()) {
    ++summary.buckets;
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      SlotReport const slot = checkSlot(image, i);
      summary.add(slot);
      if (options.faults && slot.faults == 0 && slot.ignored == 0) continue;
      form->appendRow(&text, summary.buckets, i, slot);
    }
    if (text.size() < kChunk) continue;
    send(console.out(), &text);
    // Once a write has failed the run has failed, and nothing more can be
    // shown: a reader that has gone (a pager, `head`) ends the scan.
    if (!console.out().status().ok()) break;
  }
  if (!scan.status().ok()) {
    send(console.out(), &text);
    console.finishOutput();
    console.report(scan.status());
    return 1;
  }
  summary.tail = scan.tail();
  form->appendSummary(&text, summary);
  send(console.out(), &text);
  return finish(console, path, summary.tail, summary.slots_with_faults);
}

// One bucket of a file and what the file holds around it.
struct FoundBucket {
  unsigned char const* image = nullptr;  // null when the file has none
  std::uint64_t buckets = 0;             // whole buckets in the file
  std::uint64_t tail = 0;                // bytes past the last of them
};

// True when the system gives path's size beforehand: a regular file, not
// empty as it says (files under /proc say so and hold text).
bool sizeKnown(std::string const& path, FileSystem& file_system) {
  if (InputFile::namesStandardInput(path.c_str())) return false;
  // What cannot be asked is read front to back.
  std::uint64_t size = 0;
  return file_system.regularFileSize(path.c_str(), &size) && size != 0;
}

// Finds bucket number by its position in file, its image read into *copy.
// False, the problem reported, when it cannot be read.
bool findByPosition(Console& console, BucketFile& file, std::uint64_t number,
                    unsigned char (&copy)[TAMANHO_BUCKET], FoundBucket* found) {
  found->buckets = file.buckets();
  found->tail = file.size() % TAMANHO_BUCKET;
  if (number > found->buckets) return true;
  BucketFile::Miss miss = BucketFile::Miss::kNone;
  found->image = file.read(static_cast<std::int64_t>(number), copy, &miss);
  if (found->image != nullptr) return true;
  if (miss != BucketFile::Miss::kReadError) {
    // The file has shrunk since it was opened: it is told as it ends now,
    // as a file that short from the start would be.
    found->buckets = file.buckets();
    found->tail = file.size() % TAMANHO_BUCKET;
    return true;
  }
  console.report(file.status());
  return false;
}

// Finds bucket number by reading the whole file front to back, as the scan
// of every bucket does, its image kept in *copy. False, the problem
// reported, when it cannot be read.
bool findByScan(Console& console, BucketScan& scan, std::uint64_t number,
                unsigned char (&copy)[TAMANHO_BUCKET], FoundBucket* found) {
  while (unsigned char const* image = scan.next()) {
    if (++found->buckets == number) {
      std::memcpy(copy, image, TAMANHO_BUCKET);
      found->image = copy;
    }
  }
  if (!scan.status().ok()) {
    console.report(scan.status());
    return false;
  }
  found->tail = scan.tail();
  return true;
}

int inspectOne(Console& console, InspectOptions const& options,
               FileSystem& file_system) {
  char const* const path = options.path.c_str();
  std::unique_ptr<BucketFile> file;
  BucketScan scan(BucketScan::kDefaultBucketsPerBlock, file_system);
  unsigned char copy[TAMANHO_BUCKET];
  bool const by_position = sizeKnown(options.path, file_system);
  Status const opened = by_position ? openBucketFile(path, &file, file_system)
                                    : scan.open(path);
  if (!opened.ok()) {
    console.report(opened);
    return 1;
  }
  FoundBucket found;
  if (by_position
          ? !findByPosition(console, *file, options.bucket, copy, &found)
          : !findByScan(console, scan, options.bucket, copy, &found)) {
    return 1;
  }
  std::uint64_t const buckets = found.buckets;
  std::uint64_t const tail = found.tail;
  unsigned char const* const image = found.image;
  if (image == nullptr) {
    console.report(InputFile::messageName(path),
                   fill(trn("no bucket %s: the file holds %s whole bucket",
                            "no bucket %s: the file holds %s whole buckets",
                            buckets),
                        {std::to_string(options.bucket),
                         std::to_string(buckets)}));
    finish(console, path, tail, 0);
    return 1;
  }
  std::string text;
  std::uint64_t faults = 0;
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    if (checkSlot(image, i).faults != 0) ++faults;
  }
  makeForm(options, console, file_system.standardOutput())
      ->appendBucket(&text, image, options.bucket, buckets);
  send(console.out(), &text);
  return finish(console, path, tail, faults);
}

}  // namespace

int runInspect(Console& console, InspectOptions const& options,
               FileSystem& file_system) {
  return options.bucket == 0 ? inspectAll(console, options, file_system)
                             : inspectOne(console, options, file_system);
}

}  // namespace acesso
