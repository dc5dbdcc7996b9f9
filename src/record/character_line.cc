// SPDX-License-Identifier: MIT
#include "record/character_line.h"

#include <cstdint>
#include <cstring>

namespace acesso {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first kRecordLineLength characters of wide, each stored in room as
// its Windows-1252 byte or '?', in one pass: how many there are, and the
// first that Windows-1252 cannot hold and how many more; valid false when a
// byte before their end starts no valid UTF-8 character.
struct Columns {
  bool valid = true;
  std::size_t characters = 0;
  char32_t unheld = 0;
  std::size_t unheld_more = 0;
  // Two stored bytes in a row would start a UTF-8 character.
  bool maybe_utf8 = false;
  // The byte of wide at which characters 7, 39 and 71 start, or the end.
  std::size_t starts[3] = {0, 0, 0};
};

// The characters at which the name, the address and the period start, and
// past the last, one that no line reaches.
constexpr std::size_t kStarts[4] = {kNomeColumn, kEnderecoColumn,
                                    kPeriodoColumn, kMaxColumnBytes + 1};
// The character at byte at of wide, which is 0x80 or more: of two bytes,
// as the Latin letters with accents are, decoded here; the rest by
// decodeUtf8.
Utf8Char decodeCharacter(std::string_view wide, std::size_t at) {
  unsigned char const lead = static_cast<unsigned char>(wide[at]);
  if (lead >= 0xc2 && lead <= 0xdf && at + 1 < wide.size() &&
      (static_cast<unsigned char>(wide[at + 1]) & 0xc0) == 0x80) {
    return {2, static_cast<char32_t>(
                   ((lead & 0x1fu) << 6) |
                   (static_cast<unsigned char>(wide[at + 1]) & 0x3fu))};
  }
  return decodeUtf8(wide.substr(at));
}

// Stores code, a character past ASCII, as the next of columns->characters in
// room: its Windows-1252 byte, or '?' noted as unheld.
void storeCharacter(Columns* columns, char* room, char32_t code) {
  std::size_t& stored = columns->characters;
  int const byte = code >= 0xa0 && code <= 0xff ? static_cast<int>(code)
                                                : windows1252Byte(code);
  if (byte >= 0) {
    columns->maybe_utf8 =
        columns->maybe_utf8 ||
        (byte <= 0xbf && stored > 0 &&
         static_cast<unsigned char>(room[stored - 1]) >= 0xc2 &&
         static_cast<unsigned char>(room[stored - 1]) <= 0xf4);
    room[stored++] = static_cast<char>(byte);
    return;
  }
  room[stored++] = '?';
  if (columns->unheld == 0) {
    columns->unheld = code;
  } else {
    ++columns->unheld_more;
  }
}

// The line's columns, stored into room (see Columns).
Columns storeCharacters(std::string_view wide, char* room) {
  Columns columns;
  unsigned char const* const bytes =
      reinterpret_cast<unsigned char const*>(wide.data());
  std::size_t at = 0;
  std::size_t& stored = columns.characters;
  int next = 0;  // the next field whose start is not noted
  // Notes where the next fields start when they start among the n
  // characters of the piece at character stored, byte at: n ASCII bytes,
  // or one character.
  auto const noteStarts = [&columns, &next, &stored, &at](std::size_t n) {
    while (stored + n > kStarts[next]) {
      columns.starts[next] = at + (kStarts[next] - stored);
      ++next;
    }
  };
  while (at < wide.size() && stored < kRecordLineLength) {
    if (at + 8 <= wide.size() && stored + 8 <= kRecordLineLength) {
      // The ASCII a word at a time, up to the first byte of 0x80 or more.
      std::uint64_t const high = highBits(wide.data() + at);
      std::size_t const ascii = high == 0 ? 8 : firstHighByte(high);
      std::memcpy(room + stored, wide.data() + at, 8);
      noteStarts(ascii);
      at += ascii;
      stored += ascii;
      if (ascii == 8) continue;
    } else if (bytes[at] < 0x80) {
      noteStarts(1);
      room[stored++] = static_cast<char>(bytes[at++]);
      continue;
    }
    noteStarts(1);
    Utf8Char const c = decodeCharacter(wide, at);
    if (c.length == 0) {
      columns.valid = false;
      return columns;
    }
    at += c.length;
    storeCharacter(&columns, room, c.code);
  }
  for (; next < 3; ++next) columns.starts[next] = at;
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

}  // namespace

std::string_view readRecordColumns(std::string_view wide, Encoding encoding,
                                   char* room, LineFault* fault,
                                   ColumnSource* source) {
  std::string_view const bytes = wide.substr(0, kRecordLineLength);
  if (encoding == Encoding::kWindows1252 || encoding == Encoding::kBytes) {
    return bytes;
  }
  Columns const columns = storeCharacters(wide, room);
  if (!columns.valid) {
    fault->not_utf8 = encoding == Encoding::kUtf8;
    return bytes;
  }
  // No character but a digit stores as a digit.
  bool const character_digit =
      columns.characters > kPeriodoColumn && isDigit(room[kPeriodoColumn]);
  bool const padded_by_bytes = bytes.size() == kRecordLineLength &&
                               isDigit(bytes[kPeriodoColumn]) &&
                               !character_digit;
  if (encoding == Encoding::kAuto && padded_by_bytes) {
    fault->cut_field = firstCutField(bytes);
    return bytes;
  }
  fault->unheld = columns.unheld;
  fault->unheld_more = columns.unheld_more;
  if (source != nullptr) {
    *source = {columns.unheld == 0 && !columns.maybe_utf8, columns.starts[0],
               columns.starts[1], columns.starts[2]};
  }
  return std::string_view(room, columns.characters);
}

}  // namespace acesso
