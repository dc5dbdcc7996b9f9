// SPDX-License-Identifier: MIT
#include "app/acesso_direto_run.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/program.h"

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

int runAcessoDireto(Options const& options) {
  FileSystem& files = FileSystem::system();
  WritableFile& standard_output = files.standardOutput();
  WritableFile& standard_error = files.standardError();
  OutputBuffer output(standard_output);
  // Error lines are kept in order with the output only where both show in
  // one place; elsewhere they cost no flush of the output.
  Console console(kProgramName, output, standard_error, files.standardInput(),
                  sameDestination(standard_output, standard_error));
  console.setOutputIsTerminal(standard_output.kind() == FileKind::kTerminal);
  console.setShowsUtf8(options.encoding != Encoding::kBytes &&
                       userCharsetIsUtf8(standard_output));
  // Standard input that carried the students or the queries has been read
  // for them: it holds no answer to a pause.
  if (!options.pause || options.students == kStandardInput ||
      options.queries == kStandardInput) {
    console.skipPauses();
  }

  // "-" is standard input, no name on disk: the checks are given a name
  // that leads to no file in its place.
  auto const onDisk = [](std::string const& name) {
    return name == kStandardInput ? std::string() : name;
  };
  std::string const students = onDisk(options.students);
  std::string const queries = onDisk(options.queries);
  bool const reads_standard_input = students.empty() || queries.empty();
  // A standard input that the program started without is refused before
  // any file is touched, whichever phase was to read it.
  if (reads_standard_input) {
    if (Status const in = InputFile::standardInputStatus(); !in.ok()) {
      console.report(in);
      return 1;
    }
  }
  if (!checkInputNotOutput(students, options.data, queries,
                           reads_standard_input ? &files.standardInput()
                                                : nullptr,
                           standard_output, standard_error, console) ||
      !checkDistinctFiles(students, options.data, queries, console)) {
    return 1;
  }
  // Both inputs are opened before the load (without waiting, were one a
  // FIFO), so that one that cannot be opened ends the run before anything
  // is echoed or the data file touched; a file left at its default name
  // gets a hint of the option that names another. Standard input as the
  // query file is taken as it is when the listing starts.
  using Mark = InputFile::ByteOrderMark;
  InputFile student_file;
  bool const students_open =
      student_file.open(options.students.c_str(), Mark::kSkipped).ok();
  if (!students_open) {
    console.report(student_file.status());
    if (!options.students_named) {
      console.report("name another student file with --students FILE");
    }
  }
  std::optional<InputFile> query_file;
  InputFile* opened_queries = nullptr;
  if (!queries.empty()) {
    query_file.emplace();
    if (query_file->open(queries.c_str(), Mark::kSkipped).ok()) {
      opened_queries = &*query_file;
    } else {
      console.report(query_file->status());
      if (!options.queries_named) {
        console.report("name another query file with --queries FILE");
      }
    }
  }
  if (!students_open || (!queries.empty() && opened_queries == nullptr)) {
    return 1;
  }
  // The listing reads the data file that this load wrote, whatever takes
  // its name meanwhile.
  std::unique_ptr<ReadableFile> data_file;
  LoadSettings load;
  load.echo = options.echo;
  load.encoding = options.encoding;
  load.strict = options.strict;
  if (!options.data_named) {
    load.data_hint = "name another data file with --data FILE";
  }
  bool const loaded = runLoad(student_file, options.students, options.data,
                              console, &data_file, {}, load);
  std::uint64_t const load_warnings = console.warnings();
  bool const listed =
      loaded && console.finishOutput() &&
      checkQueriesAreNotData(options.data, queries, data_file.get(), console) &&
      imprimir(options.data, options.queries, console, std::move(data_file), {},
               opened_queries);
  if (!listed || !console.finishOutput()) return exitStatus(console, 1);
  console.pause(Console::Pause::kExit);
  // Under --strict a warning about the query file fails the run once the
  // listing is whole; a miss is an answer, not a warning.
  bool const strict_failed =
      options.strict && console.warnings() != load_warnings;
  return exitStatus(console,
                    console.finishOutput() && !strict_failed ? 0 : 1);
}

}  // namespace acesso
