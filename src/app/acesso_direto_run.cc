// SPDX-License-Identifier: MIT
#include "app/acesso_direto_run.h"

#include <string>

#include "app/program.h"

#include "io/console.h"
#include "io/input_file.h"
#include "io/output_buffer.h"
#include "listing/imprimir.h"
#include "load/distinct_files.h"
#include "load/input_not_output.h"
#include "load/load_run.h"
#include "port/console_platform.h"
#include "port/replace_file_platform.h"

namespace acesso {

int runAcessoDireto(Options const& options) {
  OutputBuffer output(stdout);
  // Error lines are kept in order with the output only where both show in
  // one place; elsewhere they cost no flush of the output.
  Console console(kProgramName, output, stderr, stdin,
                  sameDestination(stdout, stderr));
  console.setOutputIsTerminal(isTerminal(stdout));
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
                           reads_standard_input ? stdin : nullptr, stdout,
                           stderr, console) ||
      !checkDistinctFiles(students, options.data, queries, console)) {
    return 1;
  }
  // The listing reads the data file that this load wrote, whatever takes
  // its name meanwhile.
  int data_descriptor = -1;
  bool const loaded =
      runLoad(options.students, options.data, console, &data_descriptor);
  bool const listed =
      loaded && console.finishOutput() &&
      checkQueriesAreNotData(options.data, queries, data_descriptor, console) &&
      imprimir(options.data, options.queries, console, data_descriptor);
  closeDescriptor(data_descriptor);
  if (!listed || !console.finishOutput()) return exitStatus(console, 1);
  console.pause(Console::Pause::kExit);
  return exitStatus(console, console.finishOutput() ? 0 : 1);
}

}  // namespace acesso
