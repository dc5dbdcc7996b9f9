// SPDX-License-Identifier: MIT
// readRecordColumns: the columns of a record line that holds bytes of 0x80
// and above, read by characters where the line is UTF-8 text aligned by
// characters and by bytes otherwise, as the data file's Windows-1252
// bytes that extrairAluno cuts.
#ifndef ACESSO_RECORD_CHARACTER_LINE_H_
#define ACESSO_RECORD_CHARACTER_LINE_H_

#include <cstddef>
#include <string_view>

#include "io/text_encoding.h"
#include "record/extrair_aluno.h"
#include "record/line_fault.h"

namespace acesso {

// The most bytes of a line that its record's columns can take: each of
// their characters in four bytes of UTF-8.
constexpr std::size_t kMaxColumnBytes = 4 * kRecordLineLength;

// The kept part of a line as extrairAluno takes it, from wide, the line's
// first kMaxColumnBytes bytes as the line reader keeps them (keptLine), for
// a line whose first kRecordLineLength bytes hold a byte of 0x80 or more:
//
// - auto: a line whose first kRecordLineLength characters are valid UTF-8
//   is read by characters, each stored as its Windows-1252 byte, into room;
//   except where its bytes put a digit in the period column and its
//   characters do not, as a file padded by bytes does: then, as a line
//   that is not UTF-8, by bytes (wide's first kRecordLineLength).
// - utf-8: by characters when valid, else by bytes, noted as not_utf8.
// - windows-1252 and bytes: by bytes, with nothing noted.
//
// A character that Windows-1252 cannot hold is stored as '?' and noted in
// *fault (unheld); a line of UTF-8 read by bytes whose fields' ends cut a
// character notes the first such field (cut_field). room has
// kRecordLineLength bytes.
//
// When source is given, it tells where the line read by characters has its
// fields in wide, and whether their UTF-8 there is what the stored fields
// show (writeDisplayed): no character of the line was stored as '?', and no
// two stored bytes would read as a UTF-8 character.
struct ColumnSource {
  bool exact = false;
  // The bytes of wide at which the name, the address and the period's
  // column start, or its end where it ends before.
  std::size_t nome = 0;
  std::size_t endereco = 0;
  std::size_t periodo = 0;
};
std::string_view readRecordColumns(std::string_view wide, Encoding encoding,
                                   char* room, LineFault* fault,
                                   ColumnSource* source = nullptr);

// The usual line of an accented class file, read at the cost of little more
// than a line of ASCII: its first kRecordLineLength characters each a
// printable ASCII byte (0x20 to 0x7f) or a character from U+00A0 to U+00FF
// in its two bytes of UTF-8, at least one of those, the last an ASCII digit,
// then its LF; and no two of its stored bytes read as a UTF-8 character.
// Such a line reads under auto and utf-8 as readRecordColumns reads it, with
// nothing to note: its columns' Windows-1252 bytes go to room
// (kRecordLineLength bytes) and where its fields start to *source (exact).
// Returns its bytes, the LF among them, from the n bytes at line; 0 for any
// other line, which readRecordColumns then reads.
std::size_t readLatinLine(char const* line, std::size_t n, char* room,
                          ColumnSource* source);

}  // namespace acesso

#endif  // ACESSO_RECORD_CHARACTER_LINE_H_
