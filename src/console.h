// Console: the program's standard streams as its phases use them: buffered
// text out, one line per failure on the error stream, single-key pauses.
#ifndef ACESSO_CONSOLE_H_
#define ACESSO_CONSOLE_H_

#include <cstdio>

#include "output_buffer.h"

// The name that starts every line on the error stream.
constexpr char NOME_PROGRAMA[] = "acesso-direto";

class Console {
 public:
  Console(OutputBuffer& out, std::FILE* err, std::FILE* in)
      : out_(out), err_(err), in_(in) {}

  OutputBuffer& out() { return out_; }

  // Writes "acesso-direto: <what>: <the system's text for errnum>" on the
  // error stream, after what is pending on the output, so that both appear
  // in order on one terminal.
  void reportError(char const* what, int errnum);

  // Writes "acesso-direto: <message>" likewise.
  void report(char const* message);

  // Shows what is pending and reads one character from the input, which is
  // discarded. At the end of the input it returns at once.
  void pause();

  // Flushes the output; when any write to it has failed, reports that once
  // and returns false.
  bool finishOutput();

 private:
  OutputBuffer& out_;
  std::FILE* const err_;
  std::FILE* const in_;
  bool output_failure_reported_ = false;
};

#endif  // ACESSO_CONSOLE_H_
