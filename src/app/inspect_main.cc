// acesso-inspect: shows a data file slot by slot, or one bucket field by
// field, and checks every slot for damage.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/inspect_command_line.h"
#include "app/memory_reserve.h"
#include "inspect/inspect.h"
#include "io/output_buffer.h"
#include "port/std_streams.h"

namespace acesso {
namespace {

// Before every other static object: see MemoryReserve.
MemoryReserve const memory_reserve ACESSO_FIRST_STATIC(kInspectName);

// Writes the help or version text; 1, after a line on the error stream,
// when standard output fails.
int printText(std::string const& text) {
  OutputBuffer out(stdout);
  out.append(text.data(), text.size());
  if (out.flush()) return 0;
  std::fprintf(stderr, "%s: standard output: %s\n", kInspectName,
               std::strerror(out.error()));
  return 1;
}

// Writes the two lines of a usage error; its status is 2.
int usageError(std::string const& problem) {
  std::fputs(inspectUsageErrorText(problem).c_str(), stderr);
  return 2;
}

}  // namespace
}  // namespace acesso

// Memory that cannot be had ends the run as a failure, from the first
// allocation on (MemoryReserve).
int main(int argc, char** argv) try {
  acesso::prepareStandardStreams();
  acesso::InspectCommandLine const line =
      acesso::parseInspectCommandLine(argc, argv);
  switch (line.action) {
    case acesso::InspectCommandLine::Action::kHelp:
      return acesso::printText(acesso::inspectHelpText());
    case acesso::InspectCommandLine::Action::kVersion:
      return acesso::printText(acesso::inspectVersionText());
    case acesso::InspectCommandLine::Action::kUsageError:
      return acesso::usageError(line.problem);
    case acesso::InspectCommandLine::Action::kRun:
      break;
  }
  acesso::OutputBuffer out(stdout);
  return acesso::runInspect(line.options, out, stderr);
} catch (std::bad_alloc const&) {
  std::fprintf(stderr, "%s: out of memory\n", acesso::kInspectName);
  return 1;
}
