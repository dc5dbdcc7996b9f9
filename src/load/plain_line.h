// SPDX-License-Identifier: MIT
// The plain record line, the usual line of a student file: all its columns
// of printable ASCII bytes, then its LF. Such a line is cut straight into
// its slot's image and its echo, in fixed-width copies with no search.
#ifndef ACESSO_LOAD_PLAIN_LINE_H_
#define ACESSO_LOAD_PLAIN_LINE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/bucket_format.h"
#include "record/extrair_aluno.h"

namespace acesso {

// The bytes of a plain line, its LF included.
constexpr std::size_t kPlainLineSize = kRecordLineLength + 1;

// The room that cutPlainLine takes for the echo: the text form of a record
// of full fields and a one-digit period, and its LF.
constexpr std::size_t kPlainEchoSize = kRecordLineLength + 3 + 1;

// Whether the kPlainLineSize bytes at line are a plain line: every byte of
// the columns from 0x20 to 0x7f, so that the line holds no NUL, tab, CR or
// line end and no byte that a character encoding reads, and an LF after
// them. Its kept part is then the columns whole (keptLine), and each field
// is its full width. A word at a time: a byte below 0x20 borrows into its
// high bit when 0x20 is taken from it, and a byte from 0x80 has it set.
inline bool isPlainLine(char const* line) {
  static_assert(kRecordLineLength % 8 == 0, "the columns are whole words");
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < kRecordLineLength; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, line + i, sizeof word);
    high |= (word - 0x2020202020202020u) | word;
  }
  return (high & 0x8080808080808080u) == 0 && line[kRecordLineLength] == '\n';
}

// Writes the image of the slot (SLOT_OCUPADO) that holds the record of the
// plain line at line to slot, kSlotSize bytes, and its echo, the record's
// text form and an LF, to echo, which has room for kPlainEchoSize bytes;
// returns the echo's length. The same bytes as extrairAluno, encodeSlot and
// Aluno::writeText give for the line.
std::size_t cutPlainLine(char const* line, unsigned char* slot, char* echo);

}  // namespace acesso

#endif  // ACESSO_LOAD_PLAIN_LINE_H_
