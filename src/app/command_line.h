// SPDX-License-Identifier: MIT
// The command line of acesso-direto: the options, their parse, and the help
// and version texts.
#ifndef ACESSO_APP_COMMAND_LINE_H_
#define ACESSO_APP_COMMAND_LINE_H_

#include <string>

#include "app/program.h"
#include "io/file_names.h"
#include "io/text_encoding.h"

namespace acesso {

// The name that starts every line acesso-direto writes on the error stream.
constexpr char kProgramName[] = "acesso-direto";

// The files of a run, whether its load echoes the records and whether it
// pauses at the end. Every name is used as it was given, relative to the
// working directory unless absolute.
struct Options {
  std::string students = kDefaultStudentFile;
  std::string data = kDefaultDataFile;
  std::string queries = kDefaultQueryFile;
  // Whether each file was named on the command line, rather than left at
  // its default.
  bool students_named = false;
  bool data_named = false;
  bool queries_named = false;
  bool echo = true;
  bool pause = true;
  // How the student lines are read and record text shown (--encoding).
  Encoding encoding = Encoding::kAuto;
  // Whether a warning fails the run (--strict).
  bool strict = false;
};

using CommandLine = ParsedCommandLine<Options>;

// Parses argv[1..argc-1]. The options are --students FILE, --data FILE,
// --queries FILE (each also as --name=FILE), --encoding NAME (encodingNamed;
// another name is a usage error), --strict, -q or --quiet, --no-pause, -h
// or --help and --version. An unknown option, an argument that is not an
// option, an option given more than once, and a file option without a name (or
// with an empty one) are usage errors; so is a value given to a flag. "-" names
// standard input: for --students or --queries, not both, and never for --data.
// Usage errors take precedence over --help, and --help over --version.
CommandLine parseCommandLine(int argc, char const* const* argv);

// The help text, for standard output.
std::string helpText();

// "acesso-direto X.Y.Z\n", then the copyright and licence lines.
std::string versionText();

// The two lines of a usage error, for standard error: the problem, then
// where to find the usage.
std::string usageErrorText(std::string const& problem);

}  // namespace acesso

#endif  // ACESSO_APP_COMMAND_LINE_H_
