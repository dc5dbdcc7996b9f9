// SPDX-License-Identifier: MIT
// acesso-edit: finds, adds, changes and releases records of a data file in
// place, each call all or nothing.
#include "app/edit_command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"
#include "edit/edit_run.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/console_platform.h"
#include "port/file_system.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const g_memory_reserve ACESSO_FIRST_STATIC(kEditName);

int run(EditOptions const& options, FileSystem& files) {
  WritableFile& standard_output = files.standardOutput();
  OutputBuffer out(standard_output);
  Console console(kEditName, out, files.standardError(), files.standardInput(),
                  sameDestination(standard_output, files.standardError()));
  console.setOutputIsTerminal(standard_output.kind() == FileKind::kTerminal);
  console.setShowsUtf8(options.encoding != Encoding::kBytes &&
                       userCharsetIsUtf8(standard_output));
  EditSettings settings;
  settings.file_system = &files;
  settings.tell_waits = console.errorIsTerminal();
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
