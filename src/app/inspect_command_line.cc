// SPDX-License-Identifier: MIT
#include "app/inspect_command_line.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/argument_rules.h"
#include "app/version.h"
#include "i18n/translate.h"
#include "io/file_names.h"

namespace acesso {

namespace {

// The bucket number that digits give, or the problem with them.
std::string parseBucket(std::string const& text, std::uint64_t* bucket) {
  // The largest signed 64-bit value. std::uint64_t holds numbers up to about twice this, so
  // from_chars alone would not enforce the limit.
  constexpr std::uint64_t kLargest = 9223372036854775807u;
  // The sign is set aside rather than refused at once, so that "-5" is told that buckets start at
  // 1, while "-" and "-x" are told that they are not whole numbers.
  bool const negative = !text.empty() && text[0] == '-';
  std::string_view digits(text);
  if (negative) digits.remove_prefix(1);
  // From here on digits holds nothing but decimal digits, so from_chars below reads all of it and
  // its end pointer needs no check. "+5" and "5 " are refused here.
  if (digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return fill(tr("option '--bucket' needs a whole number, not %s"),
                {quoted(text)});
  }
  // Catches "0" and "000" as well as every negative number, however long, before any conversion. A
  // bucket of 0 therefore can't come from the command line, which leaves 0 free to mean that none
  // was given.
  if (negative || digits.find_first_not_of('0') == std::string_view::npos) {
    return tr("option '--bucket': bucket numbers start at 1");
  }
  std::uint64_t value = 0;
  std::from_chars_result const read =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both tests are needed. 9223372036854775808 fits in value but is over kLargest;
  // 18446744073709551616 does not fit, and from_chars then leaves value at 0, which the comparison
  // alone would let through.
  if (read.ec == std::errc::result_out_of_range || value > kLargest) {
    return fill(tr("option '--bucket': %s is too large"), {quoted(text)});
  }
  *bucket = value;
  return "";
}

// The options of acesso-inspect, as the parse and the help both see them.
struct Declared {
  // Only options whose count is read after the parse are kept here; --bucket and --encoding store
  // their values through their take functions instead.
  CLI::Option* csv;
  CLI::Option* map;
  CLI::Option* faults;
  CLI::Option* help;
  CLI::Option* version;
};

// The order of the calls matters: it is the order of the options in the help and the order in
// which their problems are found.
Declared declareOptions(ArgumentRules* rules, InspectOptions* options) {
  Declared d;
  d.csv = rules->addFlag(
      "--csv", trNoop("write CSV (RFC 4180) instead of the table; a\n"
                      "text cell that a spreadsheet would run as a\n"
                      "formula gets a ' first"));
  d.map = rules->addFlag(
      "--map", trNoop("draw the file as a map, one character per slot"));
  d.faults = rules->addFlag(
      "--faults", trNoop("show only the slots that have a fault or an\n"
                         "ignored name (the summary still counts all)"));
  // Not given at all, options->bucket stays 0: every bucket.
  CLI::Option* const bucket = rules->addValueOption(
      "--bucket",
      // TRANSLATORS: the name of --bucket's value in the help, a number.
      trNoop("N"),
      trNoop("show only bucket N (from 1): in the table form\n"
             "field by field, with --csv its three rows,\n"
             "with --map its line"),
      [options](std::string const& value) {
        // An option given without a value arrives as "", and gets this message instead of
        // parseBucket's, which would quote an empty argument.
        if (value.empty()) refuse(tr("option '--bucket' needs a bucket number"));
        // parseBucket writes options->bucket only when it succeeds, and refuse stops the parse
        // with the text it returned.
        std::string const problem = parseBucket(value, &options->bucket);
        if (!problem.empty()) refuse(problem);
      });
  rules->addValueOption(
      "--encoding",
      // TRANSLATORS: the name of --encoding's value in the help.
      trNoop("NAME"),
      trNoop("how record text is shown: auto (the default:\n"
             "in UTF-8 where the locale's character set is\n"
             "UTF-8, else as it stands), utf-8 and\n"
             "windows-1252 (also latin1, iso-8859-1) as\n"
             "auto, or bytes (as it stands, never converted)"),
      takeEncoding(&options->encoding));
  d.help = rules->addFlag("-h,--help", trNoop("print this help and exit"));
  d.version =
      rules->addFlag("--version", trNoop("print the version and exit"));
  rules->addOperand(&options->path);
  // The map shows every slot, in a form of its own; one bucket has no rows
  // to pick faults from.
  rules->exclude(d.csv, d.map);
  // With --csv, --map and --faults all given, the pair declared above is the one reported.
  // --bucket stays allowed with --csv and with --map, which each have a form for a single bucket.
  rules->exclude(d.faults, d.map);
  rules->exclude(d.faults, bucket);
  return d;
}

// The "%s" in the usage line becomes the program's name, but the one in the second text is the
// default data file, which inspectHelpText has to pass to help.
constexpr HelpLayout kHelp = {
    trNoop("Usage: %s [OPTION]... [FILE]"),
    trNoop("Shows a data file of 268-byte buckets, one row per slot, and\n"
           "checks every slot for faults. FILE is the data file (default:\n"
           "%s).\n"),
    trNoop("N may also follow its option after '=', as in --bucket=N.\n"
           "FILE '-' is standard input, read front to back.\n"
           "\n"
           "Exit status:\n"
           "  0  no slot has a fault and the file ends at a whole bucket\n"
           "  1  a slot has a fault, the file ends in a partial bucket,\n"
           "     bucket N is not in the file, or the file or standard output\n"
           "     cannot be opened, read or written\n"
           "  2  the command line is wrong; nothing is read\n"
           "Standard output's reader going away (as in '| head') ends it by "
           "SIGPIPE.\n")};

}  // namespace

InspectCommandLine parseInspectCommandLine(int argc, char const* const* argv) {
  ArgumentRules rules(kInspectName);
  InspectCommandLine line;
  InspectOptions& options = line.options;
  Declared const d = declareOptions(&rules, &options);
  // The operand, the values and the excluded pairs are all dealt with inside parse, so what
  // follows only turns counts into settings.
  std::string const problem = rules.parse(argc, argv);
  if (!problem.empty()) return InspectCommandLine::UsageError(problem);
  options.faults = d.faults->count() != 0;
  // parse has already refused --csv together with --map, so at most one of these branches can
  // apply and their order decides nothing. With neither, form keeps its initial value.
  if (d.map->count() != 0) {
    options.form = InspectOptions::Form::kMap;
  } else if (d.csv->count() != 0) {
    options.form = InspectOptions::Form::kCsv;
  }
  // Testing --help first is what gives it precedence when --version is there too.
  if (d.help->count() != 0) {
    line.action = InspectCommandLine::Action::kHelp;
  } else if (d.version->count() != 0) {
    line.action = InspectCommandLine::Action::kVersion;
  }
  return line;
}

std::string inspectHelpText() {
  ArgumentRules rules(kInspectName);
  InspectOptions options;
  declareOptions(&rules, &options);
  // The second argument fills the "%s" in the about text of kHelp; without it that place would get
  // the empty default.
  return rules.help(kHelp, kDefaultDataFile);
}

std::string inspectVersionText() { return versionLines(kInspectName); }

std::string inspectUsageErrorText(std::string const& problem) {
  return usageErrorLines(kInspectName, problem);
}

}  // namespace acesso
