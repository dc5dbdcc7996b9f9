// acesso-direto: loads the student file into the direct-access data file,
// then lists the records that the query file addresses.
#include <cstdio>
#include <string>

#include "carga.h"
#include "command_line.h"
#include "console.h"
#include "imprimir.h"
#include "output_buffer.h"
#include "std_streams.h"

namespace {

// Writes the help or version text; 1 when standard output fails.
int printText(std::string const& text) {
  OutputBuffer out(stdout);
  Console console(out, stderr, stdin);
  out.append(text.data(), text.size());
  return console.finishOutput() ? 0 : 1;
}

// Writes the two lines of a usage error; its status is 2.
int usageError(std::string const& problem) {
  std::fputs(usageErrorText(problem).c_str(), stderr);
  return 2;
}

// The run: the load, the listing, then the last pause.
int run(Options const& options) {
  OutputBuffer saida(stdout);
  Console console(saida, stderr, stdin);
  if (!options.pause) console.skipPauses();

  if (!executarCarga(options.students.c_str(), options.data.c_str(), console)) {
    return 1;
  }
  if (!console.finishOutput()) return 1;

  if (!imprimir(options.data, options.queries, console)) return 1;
  if (!console.finishOutput()) return 1;
  console.pause();
  return console.finishOutput() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  CommandLine const line = parseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return printText(helpText());
    case CommandLine::Action::kVersion:
      return printText(versionText());
    case CommandLine::Action::kUsageError:
      return usageError(line.problem);
    case CommandLine::Action::kRun:
      break;
  }
  std::string const clash = checkDataFileIsNoInput(line.options);
  if (!clash.empty()) return usageError(clash);
  return run(line.options);
}
