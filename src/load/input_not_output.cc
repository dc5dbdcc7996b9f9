// SPDX-License-Identifier: MIT
#include "load/input_not_output.h"

#include "i18n/translate.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

// Reports the refusal of the file at path. When standard error is that
// file, the line would go into the file that the refusal keeps as it is: it
// goes to the controlling terminal instead, and nowhere when there is none.
void reportFile(std::string const& path, char const* what, OpenFile const& err,
                Console& console) {
  if (!fileIsNamed(err, path.c_str())) {
    console.report(path, what);
    return;
  }
  writeToTerminal(console.fileLine(path, what).c_str());
}

}  // namespace

bool checkInputNotOutput(std::string const& students_path,
                         std::string const& data_path,
                         std::string const& queries_path, OpenFile const* in,
                         OpenFile const& out, OpenFile const& err,
                         Console& console) {
  if (in != nullptr && fileIsNamed(*in, data_path.c_str())) {
    reportFile(data_path, tr("is standard input"), err, console);
    return false;
  }
  struct Stream {
    OpenFile const& file;
    char const* is_it;
  } const streams[] = {{out, tr("is standard output")},
                       {err, tr("is standard error")}};
  for (Stream const& stream : streams) {
    for (std::string const* input : {&students_path, &queries_path}) {
      if (!input->empty() && fileIsNamed(stream.file, input->c_str())) {
        reportFile(*input, tr("input file is output file"), err, console);
        return false;
      }
    }
    if (fileIsNamed(stream.file, data_path.c_str())) {
      reportFile(data_path, stream.is_it, err, console);
      return false;
    }
  }
  return true;
}

}  // namespace acesso
