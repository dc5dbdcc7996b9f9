// SPDX-License-Identifier: MIT
#include "app/program.h"

#include <cstdio>

#include "i18n/translate.h"
#include "io/console.h"
#include "io/output_buffer.h"

namespace acesso {

int exitStatus(Console const& console, int status) {
  return status != 0 && console.readerGone() ? kReaderGone : status;
}

int endRun(int status) {
  if (status != kReaderGone) return status;
  endAsBrokenPipe();
  return 1;
}

int printText(char const* program, std::string const& text) {
  OutputBuffer out(stdout);
  Console console(program, out, stderr, stdin);
  out.append(text.data(), text.size());
  return exitStatus(console, console.finishOutput() ? 0 : 1);
}

int usageError(std::string const& lines) {
  std::fputs(lines.c_str(), stderr);
  return 2;
}

int outOfMemory(char const* program) {
  std::fprintf(stderr, "%s: %s\n", program, tr("out of memory"));
  return 1;
}

}  // namespace acesso
