#include "console.h"

#include <cstring>

void Console::reportError(char const* what, int errnum) {
  out_.flush();
  std::fprintf(err_, "%s: %s: %s\n", NOME_PROGRAMA, what,
               std::strerror(errnum));
  std::fflush(err_);
}

void Console::report(char const* message) {
  out_.flush();
  std::fprintf(err_, "%s: %s\n", NOME_PROGRAMA, message);
  std::fflush(err_);
}

void Console::pause() {
  out_.flush();
  std::getc(in_);
}

bool Console::finishOutput() {
  if (out_.flush()) return true;
  if (!output_failure_reported_) {
    output_failure_reported_ = true;
    reportError("standard output", out_.error());
  }
  return false;
}
