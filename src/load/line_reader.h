// SPDX-License-Identifier: MIT
// LineReader: the lines of an InputFile, each cut to the columns that a record
// line uses, in constant memory however long the line is; keptLine, the one
// rule of that cut.
#ifndef ACESSO_LOAD_LINE_READER_H_
#define ACESSO_LOAD_LINE_READER_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "io/input_file.h"
#include "record/character_line.h"
#include "record/extrair_aluno.h"

namespace acesso {

// The kept part of a line, the part that a record takes, for a line of
// length bytes, its LF left out, whose first bytes are at data (all of them,
// or at least its first limit): its first limit bytes, without a CR that
// ends the line, cut at its first NUL. limit is kRecordLineLength, the
// columns in bytes, or kMaxColumnBytes, the most bytes that the columns
// take in characters (readRecordColumns); the first kRecordLineLength bytes
// of the second are the first. Every record line is cut by this, once: the
// load, the record and its faults take the part. may_hold_nul false says
// that the line holds no NUL, so that none is searched for and a block of
// lines without one costs no search.
inline std::string_view keptLine(char const* data, std::size_t length,
                                 bool may_hold_nul = true,
                                 std::size_t limit = kRecordLineLength) {
  // A final CR belongs to the line end. Past the kept columns it changes
  // nothing, so only a line that fits in them is shortened.
  if (length > limit) {
    length = limit;
  } else if (length > 0 && data[length - 1] == '\r') {
    --length;
  }
  if (may_hold_nul) {
    if (void const* const nul = std::memchr(data, '\0', length)) {
      length = static_cast<std::size_t>(static_cast<char const*>(nul) - data);
    }
  }
  return std::string_view(data, length);
}

class LineReader {
 public:
  explicit LineReader(InputFile& input) : input_(input) {}

  // Reads the next line and sets *line to its kept part (keptLine, to
  // kMaxColumnBytes: the characters of its columns, whose first
  // kRecordLineLength bytes are its kept part in bytes). A line
  // ends at LF or at the end of the file. The rest of a long line is skipped
  // unread into memory.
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
  char line_[kMaxColumnBytes];
};

}  // namespace acesso

#endif  // ACESSO_LOAD_LINE_READER_H_
