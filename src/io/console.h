// SPDX-License-Identifier: MIT
// Console: the program's standard streams as its phases use them: buffered
// text out, one line per failure, miss or warning on the error stream,
// single-key pauses.
#ifndef ACESSO_IO_CONSOLE_H_
#define ACESSO_IO_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/output_buffer.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class Console {
 public:
  // How much error text is gathered before it is written, when it is.
  static constexpr std::size_t kGatheredSize = 1 << 16;

  // program is the name that starts every line on the error stream, err;
  // a pause reads in. Both are files like any other (the programs hand in
  // the standard streams), and they and program must outlive the console.
  // interleaved says that the output and the error
  // stream go to one place (one terminal, file or pipe): then every error line
  // is written at once, after what is pending on the output, so that both read
  // in order there. Otherwise the lines of report() are gathered and written in
  // blocks, and the output is not flushed for them.
  Console(char const* program, OutputBuffer& out, WritableFile& err,
          ReadableFile& in, bool interleaved = true);
  // Writes what is gathered.
  ~Console();
  Console(Console const&) = delete;
  Console& operator=(Console const&) = delete;

  OutputBuffer& out() { return out_; }

  // Says whether the output is a terminal, once, before the
  // phases run. There the phases write the bytes of records escaped
  // (writeEscaped), so that a record cannot drive the terminal, and a
  // pause's prompt may be shown there (see pause()). Elsewhere, the default,
  // the output holds the records' bytes as they are.
  void setOutputIsTerminal(bool terminal) { output_is_terminal_ = terminal; }
  bool outputIsTerminal() const { return output_is_terminal_; }

  // Whether record text is shown in UTF-8 (writeDisplayed): the user's
  // character set is UTF-8 and --encoding is not bytes. Otherwise, the
  // default, record bytes are shown as they stand.
  void setShowsUtf8(bool utf8) { shows_utf8_ = utf8; }
  bool showsUtf8() const { return shows_utf8_; }

  // Whether the error stream is a terminal, where a wait may be told.
  bool errorIsTerminal() const { return err_.kind() == FileKind::kTerminal; }

  // How many lines warn() has written: --strict fails a run that has any.
  std::uint64_t warnings() const { return warnings_; }

  // Whether the output and the error stream go to one place, so that each
  // line of report() is written at once, after what is pending on the
  // output (see the constructor).
  bool interleaved() const { return gathered_ == nullptr; }

  // For an output and an error stream that are one regular file
  // (sameRegularFile): every error line but a failure's then goes into the
  // output's own buffer, in its place among the output's text, so that
  // both reach the file in order without a write of their own. A failure's
  // line still goes to the error stream, since the output may be what
  // failed. interleaved() stays true.
  void mergeErrorLines() {
    merged_ = true;
    gathered_.reset();
  }
  bool merged() const { return merged_; }

  // Writes a failure's line, "<program>: <file>: <the system's text for its
  // code>", or "<program>: <file>: <what>: <that text>" when the status
  // names the step that failed, on the error stream at once, after what is
  // pending on the output and what is gathered. The file name is escaped
  // (appendEscapedName), and so is the step (appendEscaped).
  void report(Status const& status);

  // Writes "<program>: <message>" on the error stream: at once, after
  // what is pending on the output, when interleaved; otherwise gathered.
  // message is written as it is: the caller escapes what it quotes.
  void report(char const* message);

  // Writes "<program>: <file>: <message>" as report(message) does, the
  // file name escaped (appendEscapedName); message is written as it is.
  void report(std::string_view file, std::string_view message);

  // The line that report(file, message) writes, its LF included, for a
  // caller that must write it somewhere else than the error stream.
  std::string fileLine(std::string_view file, std::string_view message) const;

  // Writes n bytes of whole error lines made elsewhere, each of them
  // starting with "<program>: ", on the error stream at once: after what is
  // pending on the output when interleaved, and after what is gathered.
  void writeErrorLines(char const* text, std::size_t n);

  // The name that starts every line on the error stream.
  char const* program() const { return program_; }

  // Writes "<program>: <file>:<line>: <message>" as report(file, message)
  // does, the file name escaped; message is written as it is.
  void warn(char const* file, std::uint64_t line, std::string_view message);

  // Which of the run's pauses: the one after the listing, or the last.
  enum class Pause { kContinue, kExit };

  // Shows what is pending on the output and writes what is gathered, then
  // reads one character from the input, which is discarded. At the end of
  // the input it returns at once. When the input is a terminal, a prompt
  // says first what the pause waits for ("Press Enter to continue... ",
  // "Press Enter to exit... "), where the user sees it: on the error stream
  // when that is a terminal, else on the controlling terminal, else (a
  // process with none, as under setsid) on the output when that is a
  // terminal (setOutputIsTerminal); never into a file or a pipe. After
  // skipPauses() it only shows and writes what is pending.
  void pause(Pause which);

  // Writes text where a pause's prompt goes (see pause()), whatever the
  // input is.
  void prompt(char const* text);
  void skipPauses() { pauses_ = false; }

  // Shows what is pending on the output and writes what is gathered.
  void showPending();

  // Flushes the output; when any write to it has failed, reports that once
  // and returns false. A pipe whose reader has gone (readerGone) is
  // reported by no line: the run ends as a filter ends there.
  bool finishOutput();

  // Whether the output, which is standard output in the programs, has
  // failed because the reader of its pipe has gone, as when a user pipes the
  // program into head (standardOutputReaderGone).
  bool readerGone() const;

 private:
  // Writes the gathered error text, if any.
  void writeGathered();

  char const* const program_;
  OutputBuffer& out_;
  WritableFile& err_;
  ReadableFile& in_;
  std::unique_ptr<char[]> gathered_;  // null when interleaved
  std::size_t gathered_size_ = 0;
  bool output_failure_reported_ = false;
  bool pauses_ = true;
  bool output_is_terminal_ = false;
  bool merged_ = false;
  bool shows_utf8_ = false;
  std::uint64_t warnings_ = 0;
};

}  // namespace acesso

#endif  // ACESSO_IO_CONSOLE_H_
