// SPDX-License-Identifier: MIT
#include "app/acesso_direto_run.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/program.h"

#include "datafile/data_file_lock.h"
#include "i18n/translate.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "load/distinct_files.h"
#include "load/input_not_output.h"
#include "load/load_run.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {

namespace {

// The name that the checks of files take for a file of the command line:
// standard input ("-") has no name on disk, and "" leads to no file.
std::string nameOnDisk(std::string const& name) {
  return name == kStandardInput ? std::string() : name;
}

// The names on disk of the two inputs, "" for standard input.
struct InputNames {
  std::string students;
  std::string queries;

  bool readStandardInput() const { return students.empty() || queries.empty(); }
};

// The checks made before any file is touched: a standard input that the
// program started without is refused, whichever phase was to read it, and
// neither standard stream nor one input may be the data file.
bool checkFilesBeforeTheLoad(Options const& options, InputNames const& names,
                             FileSystem& files, Console& console) {
  bool const reads_standard_input = names.readStandardInput();
  if (reads_standard_input) {
    if (Status const in = InputFile::standardInputStatus(); !in.ok()) {
      console.report(in);
      return false;
    }
  }
  return checkInputNotOutput(
             names.students, options.data, names.queries,
             reads_standard_input ? &files.standardInput() : nullptr,
             files.standardOutput(), files.standardError(), console) &&
         checkDistinctFiles(names.students, options.data, names.queries,
                            console, files);
}

// Opens file at name, or reports why it cannot be opened, with hint when
// the name was left at its default.
bool openInput(InputFile& file, std::string const& name, bool named,
               char const* hint, Console& console) {
  if (file.open(name.c_str(), InputFile::ByteOrderMark::kSkipped).ok()) {
    return true;
  }
  console.report(file.status());
  if (!named) console.report(hint);
  return false;
}

// The load, the listing and the last pause, once both inputs are open;
// the run's exit status.
int loadAndList(Options const& options, InputNames const& names,
                InputFile& student_file, InputFile* query_file,
                FileSystem& files, Console& console) {
  // The listing reads the data file that this load wrote, whatever takes
  // its name meanwhile.
  std::unique_ptr<ReadableFile> data_file;
  LoadSettings load;
  load.echo = options.echo;
  load.encoding = options.encoding;
  load.strict = options.strict;
  load.file_system = &files;
  if (!options.data_named) {
    load.data_hint = tr("name another data file with --data FILE");
  }
  // The listing reads under the read lock, taken as soon as the new file is
  // in place: no change in place is made while it reads. Where no lock can
  // be had (a device), it reads as it is.
  DataFileLock::Settings lock;
  lock.file_system = &files;
  DataFileLock reading(lock);
  load.new_file_lock = &reading;
  bool const loaded = runLoad(student_file, options.students, options.data,
                              console, &data_file, {}, load);
  std::uint64_t const load_warnings = console.warnings();
  bool const listed = loaded && console.finishOutput() &&
                      checkQueriesAreNotData(options.data, names.queries,
                                             data_file.get(), console, files) &&
                      imprimir(options.data, options.queries, console,
                               std::move(data_file), {}, query_file, files);
  if (!listed || !console.finishOutput()) return exitStatus(console, 1);
  console.pause(Console::Pause::kExit);
  // Under --strict a warning about the query file fails the run once the
  // listing is whole; a miss is an answer, not a warning.
  bool const strict_failed =
      options.strict && console.warnings() != load_warnings;
  return exitStatus(console, console.finishOutput() && !strict_failed ? 0 : 1);
}

}  // namespace

int runAcessoDireto(Options const& options, FileSystem& files) {
  WritableFile& standard_output = files.standardOutput();
  OutputBuffer output(standard_output);
  // Error lines are kept in order with the output only where both show in
  // one place; elsewhere they cost no flush of the output.
  Console console(kProgramName, output, files.standardError(),
                  files.standardInput(),
                  sameDestination(standard_output, files.standardError()));
  // One file: the error lines go into the output's buffer, with no writes
  // of their own.
  if (sameRegularFile(standard_output, files.standardError())) {
    console.mergeErrorLines();
  }
  console.setOutputIsTerminal(standard_output.kind() == FileKind::kTerminal);
  console.setShowsUtf8(options.encoding != Encoding::kBytes &&
                       userCharsetIsUtf8(standard_output));
  InputNames const names{nameOnDisk(options.students),
                         nameOnDisk(options.queries)};
  // Standard input that carried the students or the queries has been read
  // for them: it holds no answer to a pause.
  if (!options.pause || names.readStandardInput()) console.skipPauses();
  if (!checkFilesBeforeTheLoad(options, names, files, console)) return 1;
  // Both inputs are opened before the load (without waiting, were one a
  // FIFO), so that one that cannot be opened ends the run before anything
  // is echoed or the data file touched. Standard input as the query file
  // is taken as it is when the listing starts.
  InputFile student_file(InputFile::kDefaultBufferSize, files);
  std::optional<InputFile> query_file;
  if (!names.queries.empty())
    query_file.emplace(InputFile::kDefaultBufferSize, files);
  bool const students_open =
      openInput(student_file, options.students, options.students_named,
                tr("name another student file with --students FILE"), console);
  if (query_file &&
      !openInput(*query_file, names.queries, options.queries_named,
                 tr("name another query file with --queries FILE"), console)) {
    return 1;
  }
  if (!students_open) return 1;
  return loadAndList(options, names, student_file,
                     query_file ? &*query_file : nullptr, files, console);
}

}  // namespace acesso
