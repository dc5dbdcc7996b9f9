// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <optional>
#include <string>

#include "app/argument_rules.h"
#include "app/version.h"
#include "i18n/translate.h"

namespace acesso {

namespace {

// The options of acesso-direto, as the parse and the help both see them.
struct Declared {
  CLI::Option* students;
  CLI::Option* data;
  CLI::Option* queries;
  CLI::Option* strict;
  CLI::Option* quiet;
  CLI::Option* no_pause;
  CLI::Option* help;
  CLI::Option* version;
};

// A file option that sets *file. A value that begins with '-' goes after
// '='; on its own it is taken for an option. Not given at all, *file keeps
// its default.
CLI::Option* addFileOption(ArgumentRules* rules, char const* name,
                           char const* description, std::string* file,
                           std::string const& default_name = "") {
  std::string const option = name;
  return rules->addValueOption(
      option,
      // TRANSLATORS: the name of a file option's value in the help; the
      // help's notes and the hints name it too.
      trNoop("FILE"), description,
      [option, file](std::string const& value) {
        if (value.empty()) {
          refuse(fill(tr("option %s needs a file name"), {quoted(option)}));
        }
        *file = value;
      },
      default_name);
}

Declared declareOptions(ArgumentRules* rules, Options* options) {
  Declared d;
  d.students = addFileOption(
      rules, "--students",
      trNoop("the student file to load (default: %s)"), &options->students,
      kDefaultStudentFile);
  d.data = addFileOption(rules, "--data",
                         trNoop("the data file to write and then read\n"
                                "(default: %s)"),
                         &options->data, kDefaultDataFile);
  d.queries = addFileOption(rules, "--queries",
                            trNoop("the query file (default: %s)"),
                            &options->queries, kDefaultQueryFile);
  rules->addValueOption(
      "--encoding",
      // TRANSLATORS: the name of --encoding's value in the help.
      trNoop("NAME"),
      trNoop("how the student file's text is read: auto (the\n"
             "default: UTF-8 where a line is UTF-8, else\n"
             "Windows-1252), utf-8, windows-1252 (also\n"
             "latin1, iso-8859-1) or bytes (bytes as they\n"
             "stand, in and out)"),
      takeEncoding(&options->encoding));
  d.strict = rules->addFlag(
      "--strict", trNoop("a warning fails the run: a faulty student line\n"
                         "keeps the old data file, a faulty query file\n"
                         "ends with status 1"));
  d.quiet =
      rules->addFlag("-q,--quiet", trNoop("do not echo the records as they load"));
  d.no_pause = rules->addFlag("--no-pause",
                              trNoop("do not wait for two keys at the end"));
  d.help = rules->addFlag("-h,--help", trNoop("print this help and exit"));
  d.version =
      rules->addFlag("--version", trNoop("print the version and exit"));
  return d;
}

// The problem with the names that are standard input, or "": the data file
// is written and then read again, and standard input can be read once.
std::string checkStandardInput(Options const& options) {
  if (options.data == kStandardInput) {
    return tr("option '--data' cannot be '-' (standard input)");
  }
  if (options.students == kStandardInput && options.queries == kStandardInput) {
    return tr("options '--students' and '--queries' cannot both be '-' "
              "(standard input)");
  }
  return "";
}

constexpr HelpLayout kHelp = {
    trNoop("Usage: %s [OPTION]..."),
    trNoop("Loads the student file into the data file, three records to a\n"
           "268-byte bucket, then prints the record at each (slot, bucket)\n"
           "address that the query file holds.\n"),
    trNoop("A FILE may also follow its option after '=', as in "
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
           "SIGPIPE.\n")};

}  // namespace

CommandLine parseCommandLine(int argc, char const* const* argv) {
  ArgumentRules rules(kProgramName);
  CommandLine line;
  Options& options = line.options;
  Declared const d = declareOptions(&rules, &options);
  std::string problem = rules.parse(argc, argv);
  if (problem.empty()) problem = checkStandardInput(options);
  if (!problem.empty()) return CommandLine::UsageError(problem);
  options.students_named = d.students->count() != 0;
  options.data_named = d.data->count() != 0;
  options.queries_named = d.queries->count() != 0;
  options.strict = d.strict->count() != 0;
  options.echo = d.quiet->count() == 0;
  options.pause = d.no_pause->count() == 0;
  if (d.help->count() != 0) {
    line.action = CommandLine::Action::kHelp;
  } else if (d.version->count() != 0) {
    line.action = CommandLine::Action::kVersion;
  }
  return line;
}

std::string helpText() {
  ArgumentRules rules(kProgramName);
  Options options;
  declareOptions(&rules, &options);
  return rules.help(kHelp);
}

std::string versionText() { return versionLines(kProgramName); }

std::string usageErrorText(std::string const& problem) {
  return usageErrorLines(kProgramName, problem);
}

}  // namespace acesso
