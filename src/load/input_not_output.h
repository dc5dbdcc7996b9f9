// SPDX-License-Identifier: MIT
// The check that neither standard output nor standard error is one of the
// files the run reads or replaces: the echo would feed the load its own
// text, or go to a file that the load unlinks.
#ifndef ACESSO_LOAD_INPUT_NOT_OUTPUT_H_
#define ACESSO_LOAD_INPUT_NOT_OUTPUT_H_

#include <string>

#include "io/console.h"
#include "port/file_system.h"

namespace acesso {

// True when neither out nor err is open on the regular file that
// students_path, queries_path or data_path names (fileIsNamed). Otherwise
// reports one line on the console's error stream and returns false:
// "acesso-direto: <name>: input file is output file" for the student or the
// query file, "acesso-direto: <data>: is standard output" (or "is standard
// error") for the data file. When err is itself the file refused, the line
// goes to the controlling terminal instead (writeToTerminal), or nowhere
// where there is none, so that nothing is written into that file. A
// terminal, a pipe or a device is never such a file, even where it is an
// input too. An empty name names no file.
//
// in, when not null, is the standard input that the run reads as the
// student or the query file: when it is the data file, which the load may
// write in place, the line is "acesso-direto: <data>: is standard input".
bool checkInputNotOutput(std::string const& students_path,
                         std::string const& data_path,
                         std::string const& queries_path, OpenFile const* in,
                         OpenFile const& out, OpenFile const& err,
                         Console& console);

}  // namespace acesso

#endif  // ACESSO_LOAD_INPUT_NOT_OUTPUT_H_
