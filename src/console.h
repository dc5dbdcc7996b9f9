// Console: the program's standard streams as its phases use them: buffered
// text out, one line per failure or warning on the error stream, single-key
// pauses.
#ifndef ACESSO_CONSOLE_H_
#define ACESSO_CONSOLE_H_

#include <cstdint>
#include <cstdio>
#include <string_view>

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

  // Writes "acesso-direto: <file>:<line>: <message>" likewise.
  void warn(char const* file, std::uint64_t line, std::string_view message);

  // Shows what is pending and reads one character from the input, which is
  // discarded. At the end of the input it returns at once. When the input is
  // a terminal, a prompt on the error stream says first what the pause
  // waits for. After skipPauses() it only shows what is pending.
  void pause();
  void skipPauses() { pauses_ = false; }

  // Flushes the output; when any write to it has failed, reports that once
  // and returns false.
  bool finishOutput();

 private:
  OutputBuffer& out_;
  std::FILE* const err_;
  std::FILE* const in_;
  bool output_failure_reported_ = false;
  bool pauses_ = true;
};

#endif  // ACESSO_CONSOLE_H_
