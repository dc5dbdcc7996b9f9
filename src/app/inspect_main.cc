// SPDX-License-Identifier: MIT
// acesso-inspect: shows a data file slot by slot, or one bucket field by
// field, and checks every slot for damage.
#include "app/inspect_command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"
#include "datafile/data_file_lock.h"
#include "inspect/inspect.h"
#include "io/console.h"
#include "io/file_names.h"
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
  console.setShowsUtf8(options.encoding != Encoding::kBytes &&
                       userCharsetIsUtf8(files.standardOutput()));
  // The file is read under a shared lock, after a change cut short is
  // undone; one that this user cannot undo is said, and nothing shown.
  DataFileLock::Settings lock_settings;
  lock_settings.tell_waits = console.errorIsTerminal() ? &console : nullptr;
  DataFileLock reading(lock_settings);
  if (options.path != kStandardInput) {
    Status const locked =
        reading.acquire(options.path.c_str(), options.path, LockMode::kRead);
    if (!locked.ok() && !locked.what().empty()) {
      console.report(locked);
      return exitStatus(console, 1);
    }
  }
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
