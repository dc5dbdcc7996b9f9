// SPDX-License-Identifier: MIT
// acesso-inspect: shows a data file slot by slot, or one bucket field by
// field, and checks every slot for damage.
#include <cstdio>

#include "app/inspect_command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"
#include "inspect/inspect.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/console_platform.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const g_memory_reserve ACESSO_FIRST_STATIC(kInspectName);

int run(InspectOptions const& parsed) {
  InspectOptions options = parsed;
  if (options.form == InspectOptions::Form::kMap) {
    options.map_look = mapLookFor(stdout);
  }
  OutputBuffer out(stdout);
  Console console(kInspectName, out, stderr, stdin);
  console.setShowsUtf8(userCharsetIsUtf8(stdout));
  return exitStatus(console, runInspect(console, options));
}

constexpr ProgramParts<InspectOptions> kProgram = {
    kInspectName,       parseInspectCommandLine, inspectHelpText,
    inspectVersionText, inspectUsageErrorText,   run};

}  // namespace
}  // namespace acesso

int main(int argc, char** argv) {
  return acesso::runProgram(argc, argv, acesso::kProgram);
}
