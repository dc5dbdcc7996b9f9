// SPDX-License-Identifier: MIT
// acesso-direto: loads the student file into the direct-access data file,
// then lists the records that the query file addresses.
#include "app/acesso_direto_run.h"
#include "app/command_line.h"
#include "app/memory_reserve.h"
#include "app/program.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const g_memory_reserve ACESSO_FIRST_STATIC(kProgramName);

constexpr ProgramParts<Options> kProgram = {kProgramName,   parseCommandLine,
                                            helpText,       versionText,
                                            usageErrorText, runAcessoDireto};

}  // namespace
}  // namespace acesso

int main(int argc, char** argv) {
  return acesso::runProgram(argc, argv, acesso::kProgram);
}
