#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <utility>
#include <vector>

#include "app/argument_rules.h"
#include "app/version.h"

namespace acesso {

namespace {

// A file option. Its results are looked at after the parse, so that each
// problem gets a message of its own: it takes no value or one, and every
// time it is given counts, even with no value. A value that begins with '-'
// goes after '=': on its own it is taken for an option.
CLI::Option* addFileOption(CLI::App* app, std::string const& name) {
  return app->add_option(name)->expected(0, 1)->multi_option_policy(
      CLI::MultiOptionPolicy::TakeAll);
}

// Sets *file from option, or returns the problem with it: given more than
// once, or with no name or an empty one. Not given at all, *file keeps the
// default.
std::string takeFile(CLI::Option const& option, std::string* file) {
  if (option.count() == 0) return "";
  std::string const name = quoted(option.get_name());
  if (option.count() > 1) return "option " + name + " given more than once";
  std::vector<std::string> const& values = option.results();
  if (values.empty() || values[0].empty()) {
    return "option " + name + " needs a file name";
  }
  *file = values[0];
  return "";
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
  CLI::Option* const students = addFileOption(&app, "--students");
  CLI::Option* const data = addFileOption(&app, "--data");
  CLI::Option* const queries = addFileOption(&app, "--queries");
  CLI::Option* const no_pause = app.add_flag("--no-pause");
  CLI::Option* const help = app.add_flag("-h,--help");
  CLI::Option* const version = app.add_flag("--version");
  std::string spelling;
  std::vector<std::string> arguments =
      spellArguments(app, argc, argv, &spelling);
  if (!spelling.empty()) return CommandLine::UsageError(spelling);
  try {
    parseArguments(&app, std::move(arguments));
  } catch (CLI::ParseError const& e) {
    return CommandLine::UsageError(parseProblem(e));
  }

  CommandLine line;
  Options& options = line.options;
  for (std::string const& problem :
       {takeFile(*students, &options.students), takeFile(*data, &options.data),
        takeFile(*queries, &options.queries), checkFlag(*no_pause),
        checkFlag(*help), checkFlag(*version), checkExtras(app.remaining())}) {
    if (!problem.empty()) return CommandLine::UsageError(problem);
  }
  std::string const input_problem = checkStandardInput(options);
  if (!input_problem.empty()) return CommandLine::UsageError(input_problem);
  options.pause = no_pause->count() == 0;
  if (help->count() != 0) {
    line.action = CommandLine::Action::kHelp;
  } else if (version->count() != 0) {
    line.action = CommandLine::Action::kVersion;
  }
  return line;
}

std::string helpText() {
  return "Usage: acesso-direto [OPTION]...\n"
         "Loads the student file into the data file, three records to a\n"
         "268-byte bucket, then prints the record at each (slot, bucket)\n"
         "address that the query file holds.\n"
         "\n"
         "Options:\n"
         "  --students FILE  the student file to load (default: "
         "../TORVA32.txt)\n"
         "  --data FILE      the data file to write and then read\n"
         "                   (default: ../AcessoDireto.dsk)\n"
         "  --queries FILE   the query file (default: ../TORVA33.TXT)\n"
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
         "written\n"
         "  2  the command line is wrong\n";
}

std::string versionText() { return versionLines(kProgramName); }

std::string usageErrorText(std::string const& problem) {
  return usageErrorLines(kProgramName, problem);
}

}  // namespace acesso
