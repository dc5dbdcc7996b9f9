// SPDX-License-Identifier: MIT
// Text encodings of the student file and of what is shown: UTF-8 decoded
// a character at a time, Windows-1252 (the data file's text, one byte a
// character) to and from code points, the names that --encoding takes, and
// record text shown in UTF-8.
#ifndef ACESSO_IO_TEXT_ENCODING_H_
#define ACESSO_IO_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace acesso {

// How the lines of the student file are read, and whether record text is
// converted for display (see --encoding).
enum class Encoding {
  kAuto,         // each line by characters where it is UTF-8, else by bytes
  kUtf8,         // every line by characters; one that is not UTF-8 by bytes
  kWindows1252,  // every line by bytes
  kBytes,        // every line by bytes, and bytes shown as they stand
};

// The encoding that name stands for, in any case: "auto", "utf-8" (or
// "utf8"), "windows-1252" (or "cp1252", "latin1", "iso-8859-1") and
// "bytes"; none for any other name.
std::optional<Encoding> encodingNamed(std::string_view name);

// The valid UTF-8 sequence at the start of bytes (not empty): its length
// and code point, or length 0 when it starts none (an overlong form, a
// surrogate, past U+10FFFF, a stray or missing continuation byte).
struct Utf8Char {
  std::size_t length;
  char32_t code;
};
Utf8Char decodeUtf8(std::string_view bytes);

// Whether every byte of bytes forms part of a valid UTF-8 sequence.
bool isValidUtf8(std::string_view bytes);

// Whether any of the n bytes at data is 0x80 or above: text that is not
// ASCII. The load asks it of every block, so it takes as many bytes at a
// time as the processor's vectors hold.
bool holdsHighByte(char const* data, std::size_t n);
// The high bits of the 8 bytes at data, read as one word: 0 when they are
// all ASCII.
inline std::uint64_t highBits(char const* data) {
  std::uint64_t word;
  std::memcpy(&word, data, sizeof word);
  return word & 0x8080808080808080u;
}

// The index, in memory order, of the first byte whose high bit high_bits
// (highBits, not 0) has.
inline std::size_t firstHighByte(std::uint64_t high_bits) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return static_cast<std::size_t>(__builtin_ctzll(high_bits)) / 8;
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<std::size_t>(__builtin_clzll(high_bits)) / 8;
#else
  unsigned char bytes[sizeof high_bits];
  std::memcpy(bytes, &high_bits, sizeof bytes);
  std::size_t i = 0;
  while (bytes[i] == 0) ++i;
  return i;
#endif
}

// The bytes of 0x80 and above among the 8 at data, as the bits of a byte:
// bit k for the byte at data + k.
inline unsigned highByteMask(char const* data) {
  std::uint64_t word;
  std::memcpy(&word, data, sizeof word);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  unsigned mask = 0;
  for (int k = 0; k < 8; ++k) {
    mask |= (static_cast<unsigned char>(data[k]) >> 7) << k;
  }
  return mask;
#endif
  // Each high bit moved down to bit 0 of its byte, then the multiplication
  // gathers the eight of them into the word's top byte, byte k at bit k.
  return static_cast<unsigned>(
      (((word & 0x8080808080808080u) >> 7) * 0x0102040810204080u) >> 56);
}

// holdsHighByte for a line or a field: a word at a time, here.
inline bool holdsHighByte(std::string_view text) {
  std::size_t i = 0;
  std::uint64_t high = 0;
  for (; i + 8 <= text.size(); i += 8) high |= highBits(text.data() + i);
  for (; i < text.size(); ++i) {
    high |= static_cast<unsigned char>(text[i]) & 0x80u;
  }
  return high != 0;
}

// The Windows-1252 byte of code, or -1 when Windows-1252 holds no such
// character. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value, as the
// system's own conversion takes them.
int windows1252Byte(char32_t code);

// The code point of a Windows-1252 byte.
char32_t windows1252Code(unsigned char byte);

// The UTF-8 of each Windows-1252 byte from 0x80 on, by byte - 0x80: its
// bytes first, and their number, 2 or 3, in the last of the four. The
// display looks one up for each such byte of a field.
struct Windows1252Utf8 {
  char bytes[128][4];
};
extern Windows1252Utf8 const kWindows1252Utf8;

// The most bytes that a field of n bytes takes once shown in UTF-8.
constexpr std::size_t displayedSize(std::size_t n) { return 3 * n; }

// Writes field to dst as it is shown under a UTF-8 character set and
// returns the end of what it wrote: bytes that are valid UTF-8 as they
// are, any other field as Windows-1252 text converted to UTF-8. dst has
// room for displayedSize(field.size()) bytes.
char* writeDisplayed(char* dst, std::string_view field);

// Appends field to dst as writeDisplayed writes it.
void appendDisplayed(std::string* dst, std::string_view field);

// Writes code in UTF-8 to dst (room for 4 bytes) and returns the end.
char* writeUtf8(char* dst, char32_t code);

// "U+0141": how messages name a character.
std::string codePointName(char32_t code);

}  // namespace acesso

#endif  // ACESSO_IO_TEXT_ENCODING_H_
