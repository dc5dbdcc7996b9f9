// SPDX-License-Identifier: MIT
#include "app/edit_command_line.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/argument_rules.h"
#include "app/version.h"
#include "i18n/translate.h"
#include "io/file_names.h"

namespace acesso {

namespace {

using Command = EditOptions::Command;

// A command's name, and how many operands it takes.
struct CommandForm {
  // Compared byte for byte with the first operand, so only this exact lower-case spelling is
  // known; the same text is quoted when the operand count is wrong.
  char const* name;
  Command command;
  // Both bounds are inclusive and count the operands after the command's name, not the name
  // itself.
  std::size_t least;
  std::size_t most;
};

// As an upper bound this can't be exceeded, so a command with it is checked for its least count
// alone.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
// takeCommand reads a slot and a bucket for change and release without looking at the size again,
// so their least must stay 2 or more. The command names are also written out in the error texts
// and in kHelp, which a new row doesn't update.
constexpr CommandForm kCommands[] = {
    {"find", Command::kFind, 1, kAny},
    {"add", Command::kAdd, 1, kAny},
    {"change", Command::kChange, 3, 3},
    {"release", Command::kRelease, 2, 2},
};

// The 32-bit integer that text gives, or the problem with it.
std::string parseNumber(std::string const& text, std::int64_t* value) {
  // Parsing into 32 bits lets from_chars do the range check; the result is widened only once it is
  // accepted, and *value is left alone on a problem.
  std::int32_t number = 0;
  char const* const end = text.data() + text.size();
  std::from_chars_result const read = std::from_chars(text.data(), end, number);
  // When a number is out of range from_chars still moves ptr past its digits, so "99999999999"
  // passes here and gets the range message below, while "12x" stops at the x and is refused here.
  // Empty text needs its own test because ptr equals end for it too. A leading space or '+' is
  // also refused, as from_chars accepts neither.
  if (text.empty() || read.ptr != end) {
    return fill(tr("%s is not a whole number"), {quoted(text)});
  }
  // 2147483647 and -2147483648 are the last values accepted; 2147483648 ends here.
  if (read.ec == std::errc::result_out_of_range) {
    return fill(tr("%s is a number outside the 32-bit range"), {quoted(text)});
  }
  *value = number;
  return "";
}

// Sets options' command and operands from what no option took, or returns
// the problem with them.
std::string takeCommand(std::vector<std::string> const& operands,
                        EditOptions* options) {
  // The caller must pass at least one operand, since operands[0] is read as the command's name.
  CommandForm const* form = nullptr;
  for (CommandForm const& known : kCommands) {
    if (operands[0] == known.name) form = &known;
  }
  if (form == nullptr) {
    return fill(tr("unknown command %s; the commands are find, add, change "
                   "and release"),
                {quoted(operands[0])});
  }
  // For "change 3 7 LINE" there are four operands, so given is 3, which is what the table asks of
  // change.
  std::size_t const given = operands.size() - 1;
  if (given < form->least || given > form->most) {
    return fill(tr("wrong number of operands for %s; see --help"),
                {quoted(form->name)});
  }
  options->command = form->command;
  // Index of the first operand that goes on to options->operands: 1 skips the command's name, 3
  // skips the slot and bucket as well.
  std::size_t first = 1;
  if (form->command == Command::kChange || form->command == Command::kRelease) {
    std::string problem = parseNumber(operands[1], &options->slot);
    // The bucket is parsed only when the slot was good, so with both wrong the slot is the one
    // reported.
    if (problem.empty()) problem = parseNumber(operands[2], &options->bucket);
    if (!problem.empty()) return problem;
    first = 3;
  }
  // For change this leaves the record line alone. For release first equals operands.size(), so the
  // range is empty.
  options->operands.assign(operands.begin() + static_cast<long>(first),
                           operands.end());
  return "";
}

// The options of acesso-edit, as the parse and the help both see them.
struct Declared {
  CLI::Option* data;
  CLI::Option* help;
  CLI::Option* version;
};

Declared declareOptions(ArgumentRules* rules, EditOptions* options,
                        std::vector<std::string>* operands) {
  // The pointers are to options held by the CLI::App inside rules, so they are usable only while
  // rules lives. options and operands must outlive the parse too, because the parse writes through
  // them.
  Declared d;
  d.data = rules->addValueOption(
      "--data", trNoop("FILE"), trNoop("the data file (default: %s)"),
      [options](std::string const& value) {
        // refuse does not return, so options->data is assigned only a value that passed both
        // tests.
        if (value.empty()) {
          refuse(fill(tr("option %s needs a file name"), {quoted("--data")}));
        }
        if (value == kStandardInput) {
          refuse(tr("option '--data' cannot be '-' (standard input)"));
        }
        options->data = value;
      },
      kDefaultDataFile);
  rules->addValueOption(
      "--encoding", trNoop("NAME"),
      trNoop("how the record lines' text is read: auto (the\n"
             "default: UTF-8 where a line is UTF-8, else\n"
             "Windows-1252), utf-8, windows-1252 (also\n"
             "latin1, iso-8859-1) or bytes (bytes as they\n"
             "stand, in and out)"),
      takeEncoding(&options->encoding));
  d.help = rules->addFlag("-h,--help", trNoop("print this help and exit"));
  d.version =
      rules->addFlag("--version", trNoop("print the version and exit"));
  // The command's name arrives here as the first operand, with its own operands behind it in the
  // order given.
  rules->addOperands(operands);
  return d;
}

constexpr HelpLayout kHelp = {
    trNoop("Usage: %s [OPTION]... COMMAND [OPERAND]..."),
    trNoop("Finds, adds, changes and releases records of a data file in\n"
           "place. Each call is one change, all of it or none of it.\n"
           "\n"
           "Commands:\n"
           "  find MATRICULA...       show every record that holds one of\n"
           "                          these registration numbers\n"
           "  add LINE...             store each record line in the first\n"
           "                          free slot, or in a new bucket at the\n"
           "                          end; 'add -' reads the lines from\n"
           "                          standard input, up to an empty line\n"
           "  change SLOT BUCKET LINE the record at this address becomes\n"
           "                          the line's record\n"
           "  release SLOT BUCKET     free the slot at this address\n"
           "\n"
           "A LINE is a record line in the student file's columns.\n"
           "Each record found or stored is shown as the listing shows it.\n"),
    trNoop("FILE may also follow its option after '=', as in --data=FILE.\n"
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  a number was not found, an address or a record was\n"
           "     refused, or a file could not be read or written; nothing\n"
           "     was changed\n"
           "  2  the command line is wrong; nothing is read\n")};

}  // namespace

EditCommandLine parseEditCommandLine(int argc, char const* const* argv) {
  ArgumentRules rules(kEditName);
  EditCommandLine line;
  EditOptions& options = line.options;
  std::vector<std::string> operands;
  // Options with a value write straight into line.options during the parse; flags leave only a
  // count, which is read from d afterwards.
  Declared const d = declareOptions(&rules, &options, &operands);
  std::string problem = rules.parse(argc, argv);
  // This runs before --help is looked at, which is how a wrong command stays a usage error even
  // beside --help. No operands is not yet a problem here, as --help and --version need no command.
  if (problem.empty() && !operands.empty()) {
    problem = takeCommand(operands, &options);
  }
  if (!problem.empty()) return EditCommandLine::UsageError(problem);
  // The count tells "--data" naming the default file apart from no "--data" at all, which the name
  // alone could not.
  options.data_named = d.data->count() != 0;
  if (d.help->count() != 0) {
    line.action = EditCommandLine::Action::kHelp;
  } else if (d.version->count() != 0) {
    line.action = EditCommandLine::Action::kVersion;
  } else if (operands.empty()) {
    // Reached only when neither --help nor --version was given, so an empty command line ends
    // here.
    return EditCommandLine::UsageError(
        tr("a command is needed: find, add, change or release"));
  }
  return line;
}

std::string editHelpText() {
  ArgumentRules rules(kEditName);
  EditOptions options;
  std::vector<std::string> operands;
  // Nothing is parsed: the local options and operands only give the declarations somewhere to
  // point, so the help is laid out from the same declarations the parse uses.
  declareOptions(&rules, &options, &operands);
  return rules.help(kHelp);
}

std::string editVersionText() { return versionLines(kEditName); }

std::string editUsageErrorText(std::string const& problem) {
  return usageErrorLines(kEditName, problem);
}

}  // namespace acesso
