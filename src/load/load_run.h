// SPDX-License-Identifier: MIT
// The load run: every record line of the student file echoed and packed,
// three to a bucket, into a new data file.
#ifndef ACESSO_LOAD_LOAD_RUN_H_
#define ACESSO_LOAD_LOAD_RUN_H_

#include <memory>
#include <string>

#include "datafile/data_file_lock.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/text_encoding.h"
#include "pipeline/pipeline.h"
#include "port/file_system.h"

namespace acesso {

// What a load does besides reading and writing its files.
struct LoadSettings {
  // Whether each record is echoed on the output.
  bool echo = true;
  // How the lines that hold bytes of 0x80 and more are read
  // (readRecordColumns).
  Encoding encoding = Encoding::kAuto;
  // Whether a warning about the student file fails the load as an error
  // does: the lines are all read and named as without it, and then the new
  // data file is dropped, the old one kept.
  bool strict = false;
  // When not empty, a line reported after the failure to open the data
  // file: how the user names another one.
  std::string data_hint;
  // The file system that the data file is made and written through.
  FileSystem* file_system = &FileSystem::system();
  // When not null, takes the read lock of the new data file once it is in
  // place, before the old one is let go, for the listing to read under.
  DataFileLock* new_file_lock = nullptr;
};

// Loads student_file, opened already (as InputFile::open with the mark
// skipped does) from students_path, into data_path: each record line, up
// to the first empty line or the end of the file, is echoed on the
// console's output as the record's text form, and the records go three to
// a bucket, the last bucket's unused slots empty. Non-empty lines after the
// empty line that ends the records are counted and warned about once, and
// a read error there fails the load as one before it does.
//
// With settings.echo false nothing is echoed, and no echo is made; the
// warnings are the same.
//
// students_path names the student file in messages; "-" is standard input,
// which messages call "standard input" (InputFile). When that is a
// terminal, each record is echoed as soon as its line is entered, and the
// empty line ends the input: nothing after it is waited for.
//
// The buckets go to a new file that takes data_path's place once it is
// whole (BucketWriter, ReplacingFile). Returns true when the whole student
// file was read and the data file written, closed and put in place.
// Otherwise it has reported the file and the system's reason on the
// console's error stream and returns false; the data file is then the one
// that was there before, unless it is written in place (a device).
//
// When no line of the student file holds a byte of 0x80 or more, the
// console shows record text as bytes from then on (Console::setShowsUtf8):
// the data file's text is ASCII, the same either way.
//
// When data_file is given, it is set to a read-only file that reads the new
// data file put in place, whatever later takes its name, now the caller's;
// or to null where the file was written in place or the system gives none.
//
// The load runs on the pipeline (LoadPhase, runPipeline) in the shape
// given; the default is the program's.
bool runLoad(InputFile& student_file, std::string const& students_path,
             std::string const& data_path, Console& console,
             std::unique_ptr<ReadableFile>* data_file = nullptr,
             PipelineShape const& shape = {},
             LoadSettings const& settings = {});

}  // namespace acesso

#endif  // ACESSO_LOAD_LOAD_RUN_H_
