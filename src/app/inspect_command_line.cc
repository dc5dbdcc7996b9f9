// SPDX-License-Identifier: MIT
#include "app/inspect_command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/argument_rules.h"
#include "app/version.h"
#include "io/file_names.h"

namespace acesso {

namespace {

// The bucket number that digits give, or the problem with them.
std::string parseBucket(std::string const& text, std::uint64_t* bucket) {
  constexpr std::uint64_t kLargest = 9223372036854775807u;
  bool const negative = !text.empty() && text[0] == '-';
  std::string_view digits(text);
  if (negative) digits.remove_prefix(1);
  if (digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return "option '--bucket' needs a whole number, not " + quoted(text);
  }
  if (negative || digits.find_first_not_of('0') == std::string_view::npos) {
    return "option '--bucket': bucket numbers start at 1";
  }
  std::uint64_t value = 0;
  std::from_chars_result const read =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (read.ec == std::errc::result_out_of_range || value > kLargest) {
    return "option '--bucket': " + quoted(text) + " is too large";
  }
  *bucket = value;
  return "";
}

// Sets *file from the arguments that no option took, or returns the problem
// with them: an unknown option or a second file.
std::string takeFile(std::vector<std::string> const& extras,
                     std::string* file) {
  std::vector<std::string> operands;
  std::string const problem = takeOperands(extras, 1, &operands);
  if (problem.empty() && !operands.empty()) *file = operands[0];
  return problem;
}

}  // namespace

InspectCommandLine parseInspectCommandLine(int argc, char const* const* argv) {
  CLI::App app("", kInspectName);
  configureApp(&app);
  InspectCommandLine line;
  InspectOptions& options = line.options;
  CLI::Option* const csv = addFlag(&app, "--csv");
  CLI::Option* const faults = addFlag(&app, "--faults");
  CLI::Option* const map = addFlag(&app, "--map");
  // Not given at all, options.bucket stays 0: every bucket.
  addValueOption(&app, "--bucket", [&options](std::string const& value) {
    if (value.empty()) refuse("option '--bucket' needs a bucket number");
    std::string const problem = parseBucket(value, &options.bucket);
    if (!problem.empty()) refuse(problem);
  });
  addValueOption(&app, "--encoding", [&options](std::string const& name) {
    std::optional<Encoding> const encoding = encodingNamed(name);
    if (!encoding) refuse("option '--encoding' takes auto, utf-8, "
                          "windows-1252 (latin1, iso-8859-1) or bytes, not " +
                          quoted(name));
    options.encoding = *encoding;
  });
  CLI::Option* const help = addFlag(&app, "-h,--help");
  CLI::Option* const version = addFlag(&app, "--version");
  std::string const parse_problem = parseArguments(&app, argc, argv);
  if (!parse_problem.empty())
    return InspectCommandLine::UsageError(parse_problem);

  std::string const file_problem = takeFile(app.remaining(), &options.path);
  if (!file_problem.empty()) {
    return InspectCommandLine::UsageError(file_problem);
  }
  options.faults = faults->count() != 0;
  if (options.faults && options.bucket != 0) {
    return InspectCommandLine::UsageError(
        "option '--faults' cannot be given with '--bucket'");
  }
  if (map->count() != 0) {
    // The map shows every slot, in a form of its own.
    if (csv->count() != 0) {
      return InspectCommandLine::UsageError(
          "option '--csv' cannot be given with '--map'");
    }
    if (options.faults) {
      return InspectCommandLine::UsageError(
          "option '--faults' cannot be given with '--map'");
    }
    options.form = InspectOptions::Form::kMap;
  } else if (csv->count() != 0) {
    options.form = InspectOptions::Form::kCsv;
  }
  if (help->count() != 0) {
    line.action = InspectCommandLine::Action::kHelp;
  } else if (version->count() != 0) {
    line.action = InspectCommandLine::Action::kVersion;
  }
  return line;
}

std::string inspectHelpText() {
  return std::string(
             "Usage: acesso-inspect [OPTION]... [FILE]\n"
             "Shows a data file of 268-byte buckets, one row per slot, and\n"
             "checks every slot for faults. FILE is the data file "
             "(default:\n") +
         kDefaultDataFile +
         ").\n"
         "\n"
         "Options:\n"
         "  --csv         write CSV (RFC 4180) instead of the table; a\n"
         "                text cell that a spreadsheet would run as a\n"
         "                formula gets a ' first\n"
         "  --map         draw the file as a map, one character per slot\n"
         "  --faults      show only the slots that have a fault or an\n"
         "                ignored name (the summary still counts all)\n"
         "  --bucket N    show only bucket N (from 1): in the table form\n"
         "                field by field, with --csv its three rows,\n"
         "                with --map its line\n"
         "  --encoding NAME\n"
         "                how record text is shown: auto (the default:\n"
         "                in UTF-8 where the locale's character set is\n"
         "                UTF-8, else as it stands), utf-8 and\n"
         "                windows-1252 (also latin1, iso-8859-1) as\n"
         "                auto, or bytes (as it stands, never converted)\n"
         "  -h, --help    print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "N may also follow its option after '=', as in --bucket=N.\n"
         "FILE '-' is standard input, read front to back.\n"
         "\n"
         "Exit status:\n"
         "  0  no slot has a fault and the file ends at a whole bucket\n"
         "  1  a slot has a fault, the file ends in a partial bucket,\n"
         "     bucket N is not in the file, or the file or standard output\n"
         "     cannot be opened, read or written\n"
         "  2  the command line is wrong; nothing is read\n"
         "Standard output's reader going away (as in '| head') ends it by "
         "SIGPIPE.\n";
}

std::string inspectVersionText() { return versionLines(kInspectName); }

std::string inspectUsageErrorText(std::string const& problem) {
  return usageErrorLines(kInspectName, problem);
}

}  // namespace acesso
