// SPDX-License-Identifier: MIT
#include "app/program.h"

#include <algorithm>
#include <cstdio>

#include "i18n/translate.h"
#include "io/console.h"
#include "io/output_buffer.h"
#include "port/file_system.h"

namespace acesso {

// Failures here become exit statuses, and one caused by a lost reader travels as the negative
// kReaderGone until endRun turns it into the process's end. A status of 0 stays 0 even when the
// reader has gone.
int exitStatus(Console const& console, int status) {
  return status != 0 && console.readerGone() ? kReaderGone : status;
}

int endRun(int status) {
  if (status != kReaderGone) return status;
  endAsBrokenPipe();
  return 1;
}

int printText(char const* program, std::string const& text) {
  FileSystem& files = FileSystem::system();
  OutputBuffer out(files.standardOutput());
  Console console(program, out, files.standardError(), files.standardInput());
  out.append(text.data(), text.size());
  // finishOutput flushes before exitStatus runs, so a reader lost during that last write is
  // already known.
  return exitStatus(console, console.finishOutput() ? 0 : 1);
}

int usageError(std::string const& lines) {
  (void)FileSystem::system().standardError().write(lines.data(), lines.size());
  return 2;
}

int outOfMemory(char const* program) {
  // Made in a buffer of its own: the heap has just run out.
  char line[256];
  int const n = std::snprintf(line, sizeof line, "%s: %s\n", program,
                              tr("out of memory"));
  // snprintf returns the length the whole line needed: 300 is cut to the 255 bytes stored before
  // the NUL, and an error writes nothing.
  std::size_t const length =
      n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof line - 1);
  (void)FileSystem::system().standardError().write(line, length);
  return 1;
}

}  // namespace acesso
