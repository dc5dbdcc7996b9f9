// SPDX-License-Identifier: MIT
#include "record/character_line.h"

namespace acesso {

namespace {

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The first kRecordLineLength characters of wide, decoded: how many there
// are, the bytes they take, and the character in the period column (0
// when the line ends before it); valid false when a byte before their end
// starts no valid UTF-8 character.
struct Columns {
  bool valid = true;
  std::size_t characters = 0;
  std::size_t bytes = 0;
  char32_t period = 0;
};
Columns decodeColumns(std::string_view wide) {
  Columns columns;
  while (columns.bytes < wide.size() &&
         columns.characters < kRecordLineLength) {
    Utf8Char const c = decodeUtf8(wide.substr(columns.bytes));
    if (c.length == 0) {
      columns.valid = false;
      return columns;
    }
    if (columns.characters == kPeriodoColumn) columns.period = c.code;
    columns.bytes += c.length;
    ++columns.characters;
  }
  return columns;
}

// The first field of bytes, a UTF-8 line read by bytes, whose end falls
// inside a character, or -1.
int firstCutField(std::string_view bytes) {
  static constexpr std::size_t kEnds[] = {kNomeColumn, kEnderecoColumn,
                                          kPeriodoColumn};
  for (int field = 0; field < 3; ++field) {
    std::size_t const end = kEnds[field];
    if (end < bytes.size() &&
        (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80) {
      return field;
    }
  }
  return -1;
}

// The line's characters, each as its Windows-1252 byte or '?', into room.
std::string_view storeCharacters(std::string_view wide, Columns const& columns,
                                 char* room, LineFault* fault) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < columns.characters; ++i) {
    Utf8Char const c = decodeUtf8(wide.substr(at));
    at += c.length;
    int const byte = windows1252Byte(c.code);
    if (byte >= 0) {
      room[i] = static_cast<char>(byte);
      continue;
    }
    room[i] = '?';
    if (fault->unheld == 0) {
      fault->unheld = c.code;
    } else {
      ++fault->unheld_more;
    }
  }
  return std::string_view(room, columns.characters);
}

}  // namespace

std::string_view readRecordColumns(std::string_view wide, Encoding encoding,
                                   char* room, LineFault* fault) {
  std::string_view const bytes = wide.substr(0, kRecordLineLength);
  if (encoding == Encoding::kWindows1252 || encoding == Encoding::kBytes) {
    return bytes;
  }
  Columns const columns = decodeColumns(wide);
  if (!columns.valid) {
    fault->not_utf8 = encoding == Encoding::kUtf8;
    return bytes;
  }
  bool const padded_by_bytes = bytes.size() == kRecordLineLength &&
                               isDigit(static_cast<unsigned char>(
                                   bytes[kPeriodoColumn])) &&
                               !isDigit(columns.period);
  if (encoding == Encoding::kAuto && padded_by_bytes) {
    fault->cut_field = firstCutField(bytes);
    return bytes;
  }
  return storeCharacters(wide, columns, room, fault);
}

}  // namespace acesso
