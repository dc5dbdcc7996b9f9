// SPDX-License-Identifier: MIT
#include "load/load_run.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/bucket_writer.h"
#include "format/bucket_format.h"
#include "i18n/translate.h"
#include "io/input_file.h"
#include "load/line_reader.h"
#include "load/load_pipeline.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

// Reports the failure to open a file, and the hint that goes with it when
// the open itself failed: a step after it (an attribute that the new file
// cannot carry) tells of no file that another name would mend.
void reportOpenFailure(Console& console, Status const& status,
                       std::string const& hint) {
  console.report(status);
  if (!hint.empty() && status.what().empty()) console.report(hint.c_str());
}

// Drops the new data file of a load that fails, the old one kept, and
// names a new file that the system would not remove. Returns false, the
// load's outcome.
bool abandonNewFile(BucketWriter& writer, Console& console) {
  writer.abandon();
  if (!writer.strayLeft().ok()) console.report(writer.strayLeft());
  return false;
}

// Puts the new data file in data_path's place, reporting a failure, and
// takes its read lock in new_lock when that is given.
bool putInPlace(BucketWriter& writer, std::string const& data_path,
                Console& console, std::unique_ptr<ReadableFile>* data_file,
                DataFileLock* new_lock) {
  // The old file's change lock is held through the rename: a change in
  // place finishes before it is replaced, and one waiting for it then finds
  // the new file in its place. No old file, nothing to hold. Where no file
  // held open may be renamed over, the rename itself fails beside a change.
  DataFileLock::Settings hold;
  hold.tell_waits = console.errorIsTerminal() ? &console : nullptr;
  DataFileLock old_file(hold);
  if (FileUpdates::system().renamesOverOpenFiles()) {
    (void)old_file.acquire(data_path.c_str(), data_path, LockMode::kReplace);
  }
  // The new file's read lock is taken on the new file itself before the
  // rename: the lock goes with the file, so no change opened on the new
  // name after the rename comes before the listing. Where no file held
  // open may be renamed, and for a file written in place, it is taken by
  // name once the file is there.
  bool locked = false;
  ReplacingFile::BeforeRename lock_new;
  if (new_lock != nullptr && FileUpdates::system().renamesOverOpenFiles()) {
    lock_new = [&](std::string const& path) {
      locked = new_lock->acquire(path.c_str(), data_path, LockMode::kRead).ok();
    };
  }
  // A failed write of the data file stopped the run; it is reported here.
  if (!writer.close(data_file, lock_new).ok()) {
    if (new_lock != nullptr) new_lock->release();
    console.report(writer.status());
    if (!writer.strayLeft().ok()) console.report(writer.strayLeft());
    return false;
  }
  if (new_lock != nullptr && !locked) {
    (void)new_lock->acquire(data_path.c_str(), data_path, LockMode::kRead);
  }
  return true;
}

}  // namespace

bool runLoad(InputFile& student_file, std::string const& students_path,
             std::string const& data_path, Console& console,
             std::unique_ptr<ReadableFile>* data_file,
             PipelineShape const& shape, LoadSettings const& settings) {
  if (data_file != nullptr) data_file->reset();
  char const* const students = InputFile::messageName(students_path.c_str());
  std::size_t const records =
      shape.recordsPerBlock(LoadPhase::kRecordsPerBlock);
  BucketWriter writer(*settings.file_system);
  if (Status const opened = writer.open(data_path.c_str()); !opened.ok()) {
    reportOpenFailure(console, opened, settings.data_hint);
    return false;
  }

  console.out().reserveSpace();
  LineReader lines(student_file);
  LoadPhase phase(student_file, lines, console, writer, records, students,
                  settings.echo);
  phase.setEncoding(settings.encoding);
  std::uint64_t const warnings_before = console.warnings();
  runPipeline(phase, shape);
  // A read error is reported in its place among the echo lines.
  if (phase.readFailed()) return abandonNewFile(writer, console);

  // The lines after the empty line have been read to their end too, so
  // that a read error anywhere in the file fails the load, and counted. At
  // a terminal the empty line ended the input: what would follow it is not
  // typed yet.
  if (phase.emptyLine() != 0 && phase.linesAfter() > 0) {
    std::uint64_t const rest = phase.linesAfter();
    std::string const message =
        fill(trn("the records end at this empty line; %s line after it is "
                 "not loaded",
                 "the records end at this empty line; %s lines after it are "
                 "not loaded",
                 rest),
             {std::to_string(rest)});
    console.warn(students, phase.emptyLine(), message);
  }
  student_file.close();
  // A data file of ASCII text shows the same as bytes and in UTF-8: the
  // listing then writes the bytes, at no cost of conversion.
  if (!phase.nonAscii()) console.setShowsUtf8(false);
  if (settings.strict && console.warnings() != warnings_before) {
    // The new file is dropped unread when writer goes: the old one stays.
    console.report(data_path.c_str(),
                   tr("--strict: the student file has warnings, so "
                      "the data file is left as it was"));
    return abandonNewFile(writer, console);
  }
  return putInPlace(writer, data_path, console, data_file,
                    settings.new_file_lock);
}

}  // namespace acesso
