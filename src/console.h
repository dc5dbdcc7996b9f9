// Console: the program's standard streams as its phases use them: buffered
// text out, one line per failure or miss on the error stream, single-key
// pauses.
#ifndef ACESSO_CONSOLE_H_
#define ACESSO_CONSOLE_H_

#include <cstddef>
#include <cstdio>
#include <memory>

#include "output_buffer.h"

// The name that starts every line on the error stream.
constexpr char NOME_PROGRAMA[] = "acesso-direto";

class Console {
 public:
  // How much error text is gathered before it is written, when it is.
  static constexpr std::size_t kGatheredSize = 1 << 16;

  // interleaved says that the output and the error stream go to one place
  // (one terminal, file or pipe): then every error line is written at once,
  // after what is pending on the output, so that both read in order there.
  // Otherwise the lines of report() are gathered and written in blocks, and
  // the output is not flushed for them.
  Console(OutputBuffer& out, std::FILE* err, std::FILE* in,
          bool interleaved = true);
  // Writes what is gathered.
  ~Console();
  Console(Console const&) = delete;
  Console& operator=(Console const&) = delete;

  OutputBuffer& out() { return out_; }

  // Writes "acesso-direto: <what>: <the system's text for errnum>" on the
  // error stream at once, after what is pending on the output and what is
  // gathered.
  void reportError(char const* what, int errnum);

  // Writes "acesso-direto: <message>" on the error stream: at once, after
  // what is pending on the output, when interleaved; otherwise gathered.
  void report(char const* message);

  // Shows what is pending on the output and writes what is gathered, then
  // reads one character from the input, which is discarded. At the end of
  // the input it returns at once.
  void pause();

  // Flushes the output; when any write to it has failed, reports that once
  // and returns false.
  bool finishOutput();

 private:
  // Writes the gathered error text, if any.
  void writeGathered();

  OutputBuffer& out_;
  std::FILE* const err_;
  std::FILE* const in_;
  std::unique_ptr<char[]> gathered_;  // null when interleaved
  std::size_t gathered_size_ = 0;
  bool output_failure_reported_ = false;
};

#endif  // ACESSO_CONSOLE_H_
