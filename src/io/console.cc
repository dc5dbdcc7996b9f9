// SPDX-License-Identifier: MIT
#include "io/console.h"

#include <cstring>
#include <string>

#include "io/escape.h"
#include "port/console_platform.h"

namespace acesso {

Console::Console(char const* program, OutputBuffer& out, std::FILE* err,
                 std::FILE* in, bool interleaved)
    : program_(program),
      out_(out),
      err_(err),
      in_(in),
      gathered_(interleaved ? nullptr : new char[kGatheredSize]) {}

Console::~Console() { writeGathered(); }

void Console::report(Status const& status) {
  std::string shown;
  appendEscapedName(&shown, status.file());
  if (!status.what().empty()) {
    shown += ": ";
    appendEscaped(&shown, status.what());
  }
  out_.flush();
  writeGathered();
  std::fprintf(err_, "%s: %s: %s\n", program_, shown.c_str(),
               std::strerror(status.code()));
  std::fflush(err_);
}

void Console::report(char const* message) {
  if (gathered_ == nullptr) {
    out_.flush();
    std::fprintf(err_, "%s: %s\n", program_, message);
    std::fflush(err_);
    return;
  }
  std::size_t const name = std::strlen(program_);
  std::size_t const length = std::strlen(message);
  std::size_t const line = name + 2 + length + 1;
  if (kGatheredSize - gathered_size_ < line) writeGathered();
  if (kGatheredSize < line) {
    std::fprintf(err_, "%s: %s\n", program_, message);
    std::fflush(err_);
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

void Console::writeErrorLines(char const* text, std::size_t n) {
  if (n == 0) return;
  if (gathered_ == nullptr) out_.flush();
  writeGathered();
  std::fwrite(text, 1, n, err_);
  std::fflush(err_);
}

void Console::warn(char const* file, std::uint64_t line,
                   std::string_view message) {
  std::string text;
  appendEscapedName(&text, file);
  text.append(":").append(std::to_string(line)).append(": ").append(message);
  report(text.c_str());
}

void Console::pause(Pause which) {
  showPending();
  if (!pauses_) return;
  // No line end: the key that the user presses ends the prompt's line.
  if (isTerminal(in_)) {
    char const* const prompt = which == Pause::kContinue
                                   ? "Press Enter to continue... "
                                   : "Press Enter to exit... ";
    if (isTerminal(err_)) {
      std::fputs(prompt, err_);
      std::fflush(err_);
    } else if (!writeToTerminal(prompt) && output_is_terminal_) {
      out_.append(prompt, std::strlen(prompt));
      out_.flush();
    }
  }
  std::getc(in_);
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
  std::fwrite(gathered_.get(), 1, gathered_size_, err_);
  std::fflush(err_);
  gathered_size_ = 0;
}

}  // namespace acesso
