// SPDX-License-Identifier: MIT
#include "record/character_line.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies the kPlainChunk bytes at at to dst and returns how many of them
// from the first are printable ASCII (0x20 to 0x7f), as isPlainLine tests
// them, up to the first that is not: sixteen at a time in the vectors of
// SSE2 where the processor has them, a word at a time elsewhere.
#if defined(__SSE2__)
constexpr std::size_t kPlainChunk = 16;
std::size_t copyPlainChunk(unsigned char const* at, char* dst) {
  __m128i const bytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(at));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
  // As signed bytes, the printable ASCII is above 0x1f; the bytes of 0x80
  // and above are below 0.
  unsigned const plain = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1f))));
  return static_cast<std::size_t>(__builtin_ctz(~plain));
}
#else
constexpr std::size_t kPlainChunk = 8;
std::size_t copyPlainChunk(unsigned char const* at, char* dst) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  std::memcpy(dst, at, sizeof word);
  // A byte below 0x20 borrows into its high bit when 0x20 is taken from
  // it, and a byte from 0x80 has it set.
  std::uint64_t const flagged =
      ((word - 0x2020202020202020u) | word) & 0x8080808080808080u;
  return flagged == 0 ? 8 : firstHighByte(flagged);
}
#endif

// The bytes that readLatinLine may read of a line: its columns' characters
// in two bytes each, its LF, and the chunk read past them.
constexpr std::size_t kLatinReach = 2 * kRecordLineLength + 1 + kPlainChunk;

// Stores the character of two bytes at at, one of U+00A0 to U+00FF, as its
// Windows-1252 byte at stored, the next of the columns that start at
// columns, when it is one and its byte and the stored byte before it read
// as no UTF-8 character; false otherwise. The line has a byte after at.
bool storeLatinLetter(unsigned char const* at, char* stored,
                      char const* columns) {
  unsigned char const lead = at[0];
  unsigned char const next = at[1];
  if ((lead != 0xc2 && lead != 0xc3) || (next & 0xc0) != 0x80 ||
      (lead == 0xc2 && next < 0xa0)) {
    return false;
  }
  unsigned char const byte =
      static_cast<unsigned char>(((lead & 0x03u) << 6) | (next & 0x3fu));
  if (byte <= 0xbf && stored != columns) {
    unsigned char const before = static_cast<unsigned char>(stored[-1]);
    if (before >= 0xc2 && before <= 0xf4) return false;
  }
  *stored = static_cast<char>(byte);
  return true;
}

// readLatinLine of a line with kLatinReach bytes to read, the line's own
// and any after it: a byte past the line's bytes is a NUL, which ends it.
std::size_t readReachableLatinLine(char const* line, char* room,
                                   ColumnSource* source) {
  unsigned char const* at = reinterpret_cast<unsigned char const*>(line);
  // The columns, and room for the last chunk copied past them.
  char stored[kRecordLineLength + kPlainChunk];
  std::size_t count = 0;
  // Where the name, the address and the period start: each one byte
  // further on for each character of two bytes before it.
  std::size_t starts[3] = {kStarts[0], kStarts[1], kStarts[2]};
  bool letters = false;
  while (count < kRecordLineLength) {
    // The printable ASCII a chunk at a time, up to the first byte that is
    // not.
    std::size_t const plain = copyPlainChunk(at, stored + count);
    count += plain;
    at += plain;
    if (plain == kPlainChunk || count >= kRecordLineLength) continue;
    if (*at >= 0x20 && *at < 0x80) {
      stored[count++] = static_cast<char>(*at++);
      continue;
    }
    if (!storeLatinLetter(at, stored + count, stored)) {
      return 0;
    }
    for (int field = 0; field < 3; ++field) {
      starts[field] += count < kStarts[field] ? 1 : 0;
    }
    letters = true;
    ++count;
    at += 2;
  }
  // A last word may have taken bytes past the columns.
  at -= count - kRecordLineLength;
  if (!letters || *at != '\n' || !isDigit(stored[kPeriodoColumn])) {
    return 0;
  }
  std::memcpy(room, stored, kRecordLineLength);
  std::size_t const size = static_cast<std::size_t>(
      at - reinterpret_cast<unsigned char const*>(line));
  *source = {true, starts[0], starts[1], starts[2]};
  return size + 1;
}

}  // namespace

std::size_t readLatinLine(char const* line, std::size_t n, char* room,
                          ColumnSource* source) {
  if (n >= kLatinReach) return readReachableLatinLine(line, room, source);
  // The last lines of a block: read from a copy that NULs end.
  char reachable[kLatinReach] = {};
  std::memcpy(reachable, line, n);
  return readReachableLatinLine(reachable, room, source);
}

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
