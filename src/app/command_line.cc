// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/argument_rules.h"
#include "app/version.h"

namespace acesso {

namespace {

// A file option that sets *file: a value that begins with '-' goes after '=';
// on its own it is taken for an option. Not given at all, *file keeps the
// default.
CLI::Option* addFileOption(CLI::App* app, std::string const& name,
                           std::string* file) {
  return addValueOption(app, name, [name, file](std::string const& value) {
    if (value.empty()) refuse("option " + quoted(name) + " needs a file name");
    *file = value;
  });
}

// The problem with the first argument that no option took, or "": this
// program takes no operands.
std::string checkExtras(std::vector<std::string> const& extras) {
  std::vector<std::string> operands;
  return takeOperands(extras, 0, &operands);
}

// The problem with the names that are standard input, or "": the data file
// is written and then read again, and standard input can be read once.
std::string checkStandardInput(Options const& options) {
  if (options.data == kStandardInput) {
    return "option '--data' cannot be '-' (standard input)";
  }
  if (options.students == kStandardInput && options.queries == kStandardInput) {
    return "options '--students' and '--queries' cannot both be '-' "
           "(standard input)";
  }
  return "";
}

}  // namespace

CommandLine parseCommandLine(int argc, char const* const* argv) {
  CLI::App app("", kProgramName);
  configureApp(&app);
  CommandLine line;
  Options& options = line.options;
  CLI::Option* const students =
      addFileOption(&app, "--students", &options.students);
  CLI::Option* const data = addFileOption(&app, "--data", &options.data);
  CLI::Option* const queries =
      addFileOption(&app, "--queries", &options.queries);
  addValueOption(&app, "--encoding", [&options](std::string const& name) {
    std::optional<Encoding> const encoding = encodingNamed(name);
    if (!encoding) refuse("option '--encoding' takes auto, utf-8, "
                          "windows-1252 (latin1, iso-8859-1) or bytes, not " +
                          quoted(name));
    options.encoding = *encoding;
  });
  CLI::Option* const strict = addFlag(&app, "--strict");
  CLI::Option* const quiet = addFlag(&app, "-q,--quiet");
  CLI::Option* const no_pause = addFlag(&app, "--no-pause");
  CLI::Option* const help = addFlag(&app, "-h,--help");
  CLI::Option* const version = addFlag(&app, "--version");
  std::string const parse_problem = parseArguments(&app, argc, argv);
  if (!parse_problem.empty()) return CommandLine::UsageError(parse_problem);

  std::string const extra_problem = checkExtras(app.remaining());
  if (!extra_problem.empty()) return CommandLine::UsageError(extra_problem);
  std::string const input_problem = checkStandardInput(options);
  if (!input_problem.empty()) return CommandLine::UsageError(input_problem);
  options.students_named = students->count() != 0;
  options.data_named = data->count() != 0;
  options.queries_named = queries->count() != 0;
  options.strict = strict->count() != 0;
  options.echo = quiet->count() == 0;
  options.pause = no_pause->count() == 0;
  if (help->count() != 0) {
    line.action = CommandLine::Action::kHelp;
  } else if (version->count() != 0) {
    line.action = CommandLine::Action::kVersion;
  }
  return line;
}

std::string helpText() {
  return std::string(
             "Usage: acesso-direto [OPTION]...\n"
             "Loads the student file into the data file, three records to a\n"
             "268-byte bucket, then prints the record at each (slot, bucket)\n"
             "address that the query file holds.\n"
             "\n"
             "Options:\n"
             "  --students FILE  the student file to load (default: ") +
         kDefaultStudentFile +
         ")\n"
         "  --data FILE      the data file to write and then read\n"
         "                   (default: " +
         kDefaultDataFile +
         ")\n"
         "  --queries FILE   the query file (default: " +
         kDefaultQueryFile +
         ")\n"
         "  --encoding NAME  how the student file's text is read: auto (the\n"
         "                   default: UTF-8 where a line is UTF-8, else\n"
         "                   Windows-1252), utf-8, windows-1252 (also\n"
         "                   latin1, iso-8859-1) or bytes (bytes as they\n"
         "                   stand, in and out)\n"
         "  --strict         a warning fails the run: a faulty student line\n"
         "                   keeps the old data file, a faulty query file\n"
         "                   ends with status 1\n"
         "  -q, --quiet      do not echo the records as they load\n"
         "  --no-pause       do not wait for two keys at the end\n"
         "  -h, --help       print this help and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "A FILE may also follow its option after '=', as in "
         "--students=FILE.\n"
         "It names the file as written, relative to the working directory.\n"
         "The students' or the queries' FILE '-' is standard input.\n"
         "\n"
         "Exit status:\n"
         "  0  normal end\n"
         "  1  a file, or standard output, cannot be opened, read or "
         "written;\n"
         "     with --strict, also a warning about the student or query file\n"
         "  2  the command line is wrong\n"
         "Standard output's reader going away (as in '| head') ends it by "
         "SIGPIPE.\n";
}

std::string versionText() { return versionLines(kProgramName); }

std::string usageErrorText(std::string const& problem) {
  return usageErrorLines(kProgramName, problem);
}

}  // namespace acesso
