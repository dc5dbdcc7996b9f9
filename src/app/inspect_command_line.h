// SPDX-License-Identifier: MIT
// The command line of acesso-inspect: its options, their parse, and the help
// and version texts.
#ifndef ACESSO_APP_INSPECT_COMMAND_LINE_H_
#define ACESSO_APP_INSPECT_COMMAND_LINE_H_

#include <string>

#include "app/program.h"
#include "inspect/inspect.h"

namespace acesso {

// The name that starts every line acesso-inspect writes on the error stream.
constexpr char kInspectName[] = "acesso-inspect";

using InspectCommandLine = ParsedCommandLine<InspectOptions>;

// Parses argv[1..argc-1]: --csv, --map, --faults, --bucket N (also
// --bucket=N), -h or --help, --version, and at most one FILE ("-" for
// standard input). N is decimal digits, from 1 to the largest 64-bit signed
// value. An unknown option, a second FILE, an option given more than once,
// --bucket without a number or with anything else, a value given to a flag,
// --faults with --bucket, and --map with --csv or --faults are usage errors.
// Usage errors take precedence over --help, and --help over --version.
InspectCommandLine parseInspectCommandLine(int argc, char const* const* argv);

// The help text, for standard output.
std::string inspectHelpText();

// "acesso-inspect X.Y.Z\n", then the copyright and licence lines.
std::string inspectVersionText();

// The two lines of a usage error, for standard error: the problem, then
// where to find the usage.
std::string inspectUsageErrorText(std::string const& problem);

}  // namespace acesso

#endif  // ACESSO_APP_INSPECT_COMMAND_LINE_H_
