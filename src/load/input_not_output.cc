// SPDX-License-Identifier: MIT
#include "load/input_not_output.h"

#include "io/escape.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

void reportFile(std::string const& path, char const* what, Console& console) {
  std::string message;
  appendEscapedName(&message, path);
  message += ": ";
  message += what;
  console.report(message.c_str());
}

}  // namespace

bool checkInputNotOutput(std::string const& students_path,
                         std::string const& data_path,
                         std::string const& queries_path, std::FILE* in,
                         std::FILE* out, std::FILE* err, Console& console) {
  // A null in skips this test. It comes before the stream loop, so a data file that is both
  // standard input and standard output is reported as standard input.
  if (in != nullptr && streamIsFile(in, data_path.c_str())) {
    reportFile(data_path, "is standard input", console);
    return false;
  }
  struct Stream {
    std::FILE* file;
    char const* is_it;
  } const streams[] = {{out, "is standard output"}, {err, "is standard error"}};
  // Standard output is tried before standard error, and the inputs before the data file within
  // each. With both streams on the data file alone, the single line reported says "is standard
  // output"; for an input file the line does not tell which stream it was.
  for (Stream const& stream : streams) {
    for (std::string const* input : {&students_path, &queries_path}) {
      if (!input->empty() && streamIsFile(stream.file, input->c_str())) {
        reportFile(*input, "input file is output file", console);
        return false;
      }
    }
    if (streamIsFile(stream.file, data_path.c_str())) {
      reportFile(data_path, stream.is_it, console);
      return false;
    }
  }
  return true;
}

}  // namespace acesso
