#include "app/inspect_command_line.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/escape.h"

namespace {

// An argument as a message shows it: quoted, its control bytes escaped.
std::string quoted(std::string const& argument) {
  std::string text = "'";
  appendEscaped(&text, argument);
  return text + "'";
}

// The problem with a flag: given more than once, or given a value. CLI11
// reads a bare flag, and also the flag with "=true" or "=", as "true".
std::string checkFlag(CLI::Option const& flag) {
  std::string const name = quoted(flag.get_name());
  if (flag.count() > 1) return "option " + name + " given more than once";
  for (std::string const& value : flag.results()) {
    if (value != "true") return "option " + name + " takes no value";
  }
  return "";
}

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
  for (char c : digits) {
    unsigned const digit = static_cast<unsigned>(c - '0');
    if (value > (kLargest - digit) / 10) {
      return "option '--bucket': " + quoted(text) + " is too large";
    }
    value = value * 10 + digit;
  }
  *bucket = value;
  return "";
}

// Sets *bucket from the option, or returns the problem with it. Not given
// at all, *bucket stays 0: every bucket.
std::string takeBucket(CLI::Option const& option, std::uint64_t* bucket) {
  if (option.count() == 0) return "";
  if (option.count() > 1) return "option '--bucket' given more than once";
  std::vector<std::string> const& values = option.results();
  if (values.empty() || values[0].empty()) {
    return "option '--bucket' needs a bucket number";
  }
  return parseBucket(values[0], bucket);
}

// Sets *file from the arguments that no option took, or returns the problem
// with them: an unknown option or a second file. After "--" every argument
// is a file name.
std::string takeFile(std::vector<std::string> const& extras,
                     std::string* file) {
  bool after_separator = false;
  bool have_file = false;
  for (std::string const& extra : extras) {
    if (extra == "--" && !after_separator) {
      after_separator = true;
      continue;
    }
    bool const option = !after_separator && extra.size() > 1 && extra[0] == '-';
    if (option) return "unknown option " + quoted(extra);
    if (have_file) return "unexpected argument " + quoted(extra);
    *file = extra;
    have_file = true;
  }
  return "";
}

InspectCommandLine usageError(std::string problem) {
  InspectCommandLine line;
  line.action = InspectCommandLine::Action::kUsageError;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

InspectCommandLine parseInspectCommandLine(int argc, char const* const* argv) {
  CLI::App app("", kInspectName);
  // The help text is this program's own; the arguments that no option
  // takes are kept and looked at after the parse.
  app.set_help_flag();
  app.allow_extras();
  // On Windows CLI11 would take "/name" for an option; it is a file name.
  app.allow_windows_style_options(false);
  CLI::Option* const csv = app.add_flag("--csv");
  CLI::Option* const bucket =
      app.add_option("--bucket")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* const help = app.add_flag("-h,--help");
  CLI::Option* const version = app.add_flag("--version");
  try {
    app.parse(argc, argv);
  } catch (CLI::ParseError const& e) {
    // CLI11's message may quote an argument as it is.
    std::string problem;
    appendEscaped(&problem, e.what());
    return usageError(problem);
  }

  InspectCommandLine line;
  InspectOptions& options = line.options;
  for (std::string const& problem :
       {checkFlag(*csv), takeBucket(*bucket, &options.bucket), checkFlag(*help),
        checkFlag(*version), takeFile(app.remaining(), &options.path)}) {
    if (!problem.empty()) return usageError(problem);
  }
  options.csv = csv->count() != 0;
  if (help->count() != 0) {
    line.action = InspectCommandLine::Action::kHelp;
  } else if (version->count() != 0) {
    line.action = InspectCommandLine::Action::kVersion;
  }
  return line;
}

std::string inspectHelpText() {
  return "Usage: acesso-inspect [OPTION]... [FILE]\n"
         "Shows a data file of 268-byte buckets, one row per slot, and\n"
         "checks every slot for faults. FILE is the data file (default:\n"
         "../AcessoDireto.dsk).\n"
         "\n"
         "Options:\n"
         "  --csv         write CSV (RFC 4180) instead of the table\n"
         "  --bucket N    show only bucket N (from 1): in the table form\n"
         "                field by field, with --csv its three rows\n"
         "  -h, --help    print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "N may also follow its option after '=', as in --bucket=N.\n"
         "\n"
         "Exit status:\n"
         "  0  no slot has a fault and the file ends at a whole bucket\n"
         "  1  a slot has a fault, the file ends in a partial bucket,\n"
         "     bucket N is not in the file, or the file or standard output\n"
         "     cannot be opened, read or written\n"
         "  2  the command line is wrong; nothing is read\n";
}

std::string inspectVersionText() {
  return std::string(kInspectName) + " " + ACESSO_VERSION + "\n";
}

std::string inspectUsageErrorText(std::string const& problem) {
  return std::string(kInspectName) + ": " + problem + "\nTry '" + kInspectName +
         " --help' for more information.\n";
}
