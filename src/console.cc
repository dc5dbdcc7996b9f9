/*
 * Keeps error text in order with the buffered output: out_ is flushed before anything goes to
 * err_, and err_ is flushed straight after. The methods share these streams, and finishOutput()
 * reports its failure through reportError().
 */
#include "console.h"

#include <cstring>
#include <string>

#include "terminal.h"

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

void Console::warn(char const* file, std::uint64_t line,
                   std::string_view message) {
  std::string text = NOME_PROGRAMA;
  text.append(": ").append(file).append(":").append(std::to_string(line));
  text.append(": ").append(message).append("\n");
  out_.flush();
  // The line is built whole first, so it goes out in one call.
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

void Console::pause() {
  out_.flush();
  if (!pauses_) return;
  // No line end: the key that the user presses ends the prompt's line.
  if (isTerminal(in_)) {
    std::fputs("Press Enter to continue... ", err_);
    std::fflush(err_);
  }
  std::getc(in_);
}

bool Console::finishOutput() {
  if (out_.flush()) return true;
  if (!output_failure_reported_) {
    // Later calls still return false but print nothing more.
    output_failure_reported_ = true;
    reportError("standard output", out_.error());
  }
  return false;
}
