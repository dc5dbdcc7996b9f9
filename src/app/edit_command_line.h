// SPDX-License-Identifier: MIT
// The command line of acesso-edit: its commands and options, their parse,
// and the help and version texts.
#ifndef ACESSO_APP_EDIT_COMMAND_LINE_H_
#define ACESSO_APP_EDIT_COMMAND_LINE_H_

#include <string>

#include "app/program.h"
#include "edit/edit_run.h"

namespace acesso {

// The name that starts every line acesso-edit writes on the error stream.
constexpr char kEditName[] = "acesso-edit";

using EditCommandLine = ParsedCommandLine<EditOptions>;

// Parses argv[1..argc-1]: --data FILE (also --data=FILE), -h or --help,
// --version, then a command and its operands: find MATRICULA...,
// add LINE... (or add -), change SLOT BUCKET LINE, release SLOT BUCKET.
// SLOT and BUCKET are decimal integers of 32 bits. An unknown option or
// command, an option given twice, operands missing or too many, and a SLOT
// or BUCKET that is no such integer are usage errors, which take precedence
// over --help, and --help over --version; with either, no command is
// needed.
EditCommandLine parseEditCommandLine(int argc, char const* const* argv);

// The help text, for standard output.
std::string editHelpText();
// "acesso-edit X.Y.Z\n", then the copyright and licence lines.
std::string editVersionText();
// The two lines of a usage error, for standard error.
std::string editUsageErrorText(std::string const& problem);

}  // namespace acesso

#endif  // ACESSO_APP_EDIT_COMMAND_LINE_H_
