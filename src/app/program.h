// SPDX-License-Identifier: MIT
// The frame that both programs' main() share: the command line's result,
// and the run of a program from its parse to its exit status, with the help,
// the version, a usage error and running out of memory handled alike.
#ifndef ACESSO_APP_PROGRAM_H_
#define ACESSO_APP_PROGRAM_H_

#include <new>
#include <string>
#include <utility>

#include "i18n/translate.h"
#include "io/console.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {

// What a command line asks for.
enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

// A parsed command line of a program whose run takes Options.
template <class Options>
struct ParsedCommandLine {
  using Action = CommandAction;
  Action action = Action::kRun;
  Options options;  // at kRun
  // At kUsageError: what is wrong, on one line, any argument it quotes
  // escaped.
  std::string problem;

  // The line of a usage error.
  static ParsedCommandLine UsageError(std::string what) {
    ParsedCommandLine line;
    line.action = Action::kUsageError;
    line.problem = std::move(what);
    return line;
  }
};

// What sets one program apart from the other.
template <class Options>
struct ProgramParts {
  char const* name;  // starts every line on the error stream
  ParsedCommandLine<Options> (*parse)(int argc, char const* const* argv);
  std::string (*help)();     // for standard output
  std::string (*version)();  // for standard output
  // The two lines of a usage error, for standard error.
  std::string (*usage_error)(std::string const& problem);
  // The run that the command line asks for, on the files and standard
  // streams of file_system; its exit status, or kReaderGone.
  int (*run)(Options const& options, FileSystem& file_system);
};

// The status that a run returns when it has failed and the reader of its
// output has gone (Console::readerGone): runProgram then ends the process by
// SIGPIPE, after everything else, as a filter ends there; where there is no
// SIGPIPE, with status 1.
constexpr int kReaderGone = -1;

// status, or kReaderGone when status is a failure and the console's output
// has lost its reader.
int exitStatus(Console const& console, int status);

// The status that main returns for a run's status: kReaderGone ends the
// process by SIGPIPE (endAsBrokenPipe), or gives 1.
int endRun(int status);

// Writes the help or version text; 0, or 1 after a line on the error stream
// when standard output fails (kReaderGone when its reader has gone).
int printText(char const* program, std::string const& text);

// Writes the lines of a usage error on the error stream; its status is 2.
int usageError(std::string const& lines);

// Writes "<program>: out of memory" on the error stream; its status is 1.
int outOfMemory(char const* program);

// The whole of a program's main() but its end (runProgram), in the user's
// language from its command line on (takeUserLocale). Memory that
// cannot be had ends the run as a failure, from the first allocation on
// (MemoryReserve, which each program's main.cc makes first of its static
// objects); the objects that held files have removed what they made by the
// time the handler runs.
template <class Options>
int runCommandLine(int argc, char** argv, ProgramParts<Options> const& parts) {
  try {
    prepareStandardStreams();
    takeUserLocale();  // the user's character set and language
    ParsedCommandLine<Options> const line = parts.parse(argc, argv);
    switch (line.action) {
      case CommandAction::kHelp:
        return printText(parts.name, parts.help());
      case CommandAction::kVersion:
        return printText(parts.name, parts.version());
      case CommandAction::kUsageError:
        return usageError(parts.usage_error(line.problem));
      case CommandAction::kRun:
        break;
    }
    return parts.run(line.options, FileSystem::system());
  } catch (std::bad_alloc const&) {
    return outOfMemory(parts.name);
  }
}

// The whole of a program's main(): runCommandLine, then the end that its
// status asks for (endRun), once every object of the run is gone.
template <class Options>
int runProgram(int argc, char** argv, ProgramParts<Options> const& parts) {
  return endRun(runCommandLine(argc, argv, parts));
}

}  // namespace acesso

#endif  // ACESSO_APP_PROGRAM_H_
