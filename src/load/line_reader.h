// SPDX-License-Identifier: MIT
// LineReader: the lines of an InputFile, each cut to the columns that a record
// line uses, in constant memory however long the line is.
#ifndef ACESSO_LOAD_LINE_READER_H_
#define ACESSO_LOAD_LINE_READER_H_

#include <cstddef>
#include <string_view>

#include "io/input_file.h"
#include "record/extrair_aluno.h"

namespace acesso {

// The part of a line that a record takes, for the length bytes of a line at
// data, its LF left out: its first kRecordLineLength bytes, without a CR
// that ends the line and cut at the first NUL.
std::string_view keptLine(char const* data, std::size_t length);

// keptLine for a line known to hold no NUL byte: the same part, found with
// no search, so that a block of lines with no NUL in it costs none.
inline std::string_view keptLineWithoutNul(char const* data,
                                           std::size_t length) {
  // A final CR belongs to the line end; past the kept columns it changes
  // nothing.
  if (length <= kRecordLineLength) {
    if (length > 0 && data[length - 1] == '\r') --length;
    return std::string_view(data, length);
  }
  return std::string_view(data, kRecordLineLength);
}

class LineReader {
 public:
  explicit LineReader(InputFile& input) : input_(input) {}

  // Reads the next line and sets *line to its first kRecordLineLength bytes,
  // cut at its first NUL byte. A line ends at LF or at the end of the file;
  // the LF is not part of it, nor is a CR just before it (or just before the
  // end of the file). The rest of a long line is skipped unread into memory.
  // Returns false when there is no line left, at the end or on a read error.
  bool next(std::string_view* line);

  // next() for a line that ends with its LF in the bytes that the input
  // holds now, so that no refill is made for it. False, with nothing read,
  // when the next line does not end there: next() then reads it. A caller
  // that has work in hand checks whether the refill could wait
  // (InputFile::mayWait) in between.
  bool nextHeld(std::string_view* line);

 private:
  InputFile& input_;
  char line_[kRecordLineLength];
};

}  // namespace acesso

#endif  // ACESSO_LOAD_LINE_READER_H_
