// SPDX-License-Identifier: MIT
#include "io/console.h"

#include <cstring>
#include <string>
#include <string_view>

#include "i18n/translate.h"
#include "io/escape.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

// Writes the n bytes at text to err, waiting as the output does. A failure
// drops the rest, since a line that cannot be shown does not change what
// the run does.
void writeAll(WritableFile& err, char const* text, std::size_t n) {
  (void)err.write(text, n);
}

void writeAll(WritableFile& err, std::string const& text) {
  writeAll(err, text.data(), text.size());
}

// "<file><between><message>", the file name escaped as every error line
// shows it; the rest as it is.
std::string aboutFile(std::string_view file, std::string_view between,
                      std::string_view message) {
  std::string text;
  appendEscapedName(&text, file);
  text.append(between).append(message);
  return text;
}

}  // namespace

Console::Console(char const* program, OutputBuffer& out, WritableFile& err,
                 ReadableFile& in, bool interleaved)
    : program_(program),
      out_(out),
      err_(err),
      in_(in),
      gathered_(interleaved ? nullptr : new char[kGatheredSize]) {}

Console::~Console() { writeGathered(); }

void Console::report(Status const& status) {
  std::string reason;
  if (!status.what().empty()) {
    appendEscaped(&reason, status.what());
    reason += ": ";
  }
  reason += std::strerror(status.code());
  out_.flush();
  writeGathered();
  writeAll(err_, fileLine(status.file(), reason));
}

void Console::report(char const* message) {
  if (merged_) {
    out_.append(program_, std::strlen(program_));
    out_.append(": ", 2);
    out_.append(message, std::strlen(message));
    out_.append('\n');
    return;
  }
  if (gathered_ == nullptr) {
    out_.flush();
    writeAll(err_, std::string(program_) + ": " + message + "\n");
    return;
  }
  std::size_t const name = std::strlen(program_);
  std::size_t const length = std::strlen(message);
  std::size_t const line = name + 2 + length + 1;
  if (kGatheredSize - gathered_size_ < line) writeGathered();
  if (kGatheredSize < line) {
    writeAll(err_, std::string(program_) + ": " + message + "\n");
    return;
  }
  char* p = gathered_.get() + gathered_size_;
  std::memcpy(p, program_, name);
  p += name;
  *p++ = ':';
  *p++ = ' ';
  std::memcpy(p, message, length);
  p += length;
  *p = '\n';
  gathered_size_ += line;
}

void Console::report(std::string_view file, std::string_view message) {
  report(aboutFile(file, ": ", message).c_str());
}

std::string Console::fileLine(std::string_view file,
                              std::string_view message) const {
  return std::string(program_) + ": " + aboutFile(file, ": ", message) + "\n";
}

void Console::writeErrorLines(char const* text, std::size_t n) {
  if (n == 0) return;
  if (merged_) {
    out_.append(text, n);
    return;
  }
  if (gathered_ == nullptr) out_.flush();
  writeGathered();
  writeAll(err_, text, n);
}

void Console::warn(char const* file, std::uint64_t line,
                   std::string_view message) {
  ++warnings_;
  report(aboutFile(file, ":" + std::to_string(line) + ": ", message).c_str());
}

void Console::pause(Pause which) {
  showPending();
  if (!pauses_) return;
  // No line end: the key that the user presses ends the prompt's line.
  if (in_.kind() == FileKind::kTerminal) {
    prompt(which == Pause::kContinue ? tr("Press Enter to continue... ")
                                     : tr("Press Enter to exit... "));
  }
  // One byte, whatever it is; the end of the input or a failed read ends
  // the pause as well.
  char key;
  std::size_t got = 0;
  (void)in_.read(&key, 1, &got);
}

void Console::prompt(char const* text) {
  if (err_.kind() == FileKind::kTerminal) {
    writeAll(err_, text, std::strlen(text));
  } else if (!writeToTerminal(text) && output_is_terminal_) {
    out_.append(text, std::strlen(text));
    out_.flush();
  }
}

void Console::showPending() {
  out_.flush();
  writeGathered();
}

bool Console::finishOutput() {
  if (out_.flush().ok()) return true;
  if (!output_failure_reported_ && !readerGone()) {
    output_failure_reported_ = true;
    report(out_.status());
  }
  return false;
}

bool Console::readerGone() const {
  return !out_.status().ok() && standardOutputReaderGone(out_.status().code());
}

void Console::writeGathered() {
  if (gathered_size_ == 0) return;
  writeAll(err_, gathered_.get(), gathered_size_);
  gathered_size_ = 0;
}

}  // namespace acesso
