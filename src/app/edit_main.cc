// SPDX-License-Identifier: MIT
// acesso-edit: finds, adds, changes and releases records of a data file in
// place, each call all or nothing.
#include <cstdio>

#include "app/edit_command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"
#include "edit/edit_run.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/console_platform.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const g_memory_reserve ACESSO_FIRST_STATIC(kEditName);

int run(EditOptions const& options) {
  OutputBuffer out(stdout);
  Console console(kEditName, out, stderr, stdin,
                  sameDestination(stdout, stderr));
  console.setOutputIsTerminal(isTerminal(stdout));
  console.setShowsUtf8(options.encoding != Encoding::kBytes &&
                       userCharsetIsUtf8(stdout));
  EditSettings settings;
  settings.tell_waits = isTerminal(stderr);
  return exitStatus(console, runEdit(console, options, settings));
}

constexpr ProgramParts<EditOptions> kProgram = {
    kEditName,       parseEditCommandLine, editHelpText,
    editVersionText, editUsageErrorText,   run};

}  // namespace
}  // namespace acesso

int main(int argc, char** argv) {
  return acesso::runProgram(argc, argv, acesso::kProgram);
}
