// SPDX-License-Identifier: MIT
// A Console whose three streams are temporary files, for tests of the phases
// as functions: the input is given, the output and error text read back.
#ifndef ACESSO_TESTS_CONSOLE_CAPTURE_H_
#define ACESSO_TESTS_CONSOLE_CAPTURE_H_

#include <cstdio>
#include <string>

#include "io/console.h"
#include "io/output_buffer.h"
#include "stdio_file.h"

namespace acesso {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(std::string const& input = "");
  ~ConsoleCapture();
  ConsoleCapture(ConsoleCapture const&) = delete;
  ConsoleCapture& operator=(ConsoleCapture const&) = delete;

  Console& console() { return console_; }
  std::string out();
  std::string err();
  // Characters of the input not consumed yet.
  std::string unread();

 private:
  std::FILE* out_file_;
  std::FILE* err_file_;
  std::FILE* in_file_;
  StdioWritableFile out_;
  StdioWritableFile err_;
  StdioReadableFile in_;
  OutputBuffer buffer_;
  Console console_;
};

}  // namespace acesso

#endif  // ACESSO_TESTS_CONSOLE_CAPTURE_H_
