// SPDX-License-Identifier: MIT
// acesso-inspect: shows a data file slot by slot, or one bucket field by
// field, and checks every slot for damage.
#include "app/inspect_command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"
#include "inspect/inspect.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const g_memory_reserve ACESSO_FIRST_STATIC(kInspectName);

int run(InspectOptions const& parsed, FileSystem& files) {
  InspectOptions options = parsed;
  if (options.form == InspectOptions::Form::kMap) {
    options.map_look = mapLookFor(files.standardOutput());
  }
  OutputBuffer out(files.standardOutput());
  Console console(kInspectName, out, files.standardError(),
                  files.standardInput());
  console.setShowsUtf8(userCharsetIsUtf8(files.standardOutput()));
  return exitStatus(console, runInspect(console, options, files));
}

constexpr ProgramParts<InspectOptions> kProgram = {
    kInspectName,       parseInspectCommandLine, inspectHelpText,
    inspectVersionText, inspectUsageErrorText,   run};

}  // namespace
}  // namespace acesso

int main(int argc, char** argv) {
  return acesso::runProgram(argc, argv, acesso::kProgram);
}
