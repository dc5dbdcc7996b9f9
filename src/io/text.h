// SPDX-License-Identifier: MIT
// Text helpers that the outputs, the messages and the inspector's views
// share: the hex digits, text padded to a column's width, and the one
// writer of a number's decimal digits.
#ifndef ACESSO_IO_TEXT_H_
#define ACESSO_IO_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace acesso {

// The digit of each value from 0 to 15, lower case.
constexpr char kHexDigits[] = "0123456789abcdef";

// Room for the longest decimal text of a 32-bit integer, "-2147483648".
constexpr std::size_t kMaxDecimalLength = 11;
// Room for the longest decimal text of any 64-bit integer: the 20 digits of
// 2^64 - 1, as many as "-9223372036854775808" takes.
constexpr std::size_t kMaxWideDecimalLength = 20;

// The two digits of each value from 0 to 99.
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334"
    "3536373839404142434445464748495051525354555657585960616263646566676869"
    "707172737475767778798081828384858687888990919293949596979899";

// How many decimal digits value has: the outputs' numbers, mostly of five
// digits or fewer, in three comparisons or fewer, the longer in one a
// digit more.
inline std::size_t decimalLength(std::uint64_t value) {
  if (value < 100000) {
    if (value < 100) return value < 10 ? 1 : 2;
    return value < 1000 ? 3 : value < 10000 ? 4 : 5;
  }
  std::size_t n = 6;
  // The bound wraps after 10^19, once n has reached the 20 digits of the
  // largest value and the loop ends.
  for (std::uint64_t bound = 1000000; n < 20 && value >= bound; bound *= 10) {
    ++n;
  }
  return n;
}

// Writes the decimal digits of value so that they end at end, from the
// last, two at a time.
template <typename Unsigned>
inline void writeDigitsBackward(char* end, Unsigned value) {
  for (; value >= 100; value /= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + value % 100 * 2, 2);
  }
  if (value >= 10) {
    std::memcpy(end - 2, kDigitPairs + value * 2, 2);
  } else {
    end[-1] = static_cast<char>('0' + value);
  }
}

// The digits of each value from 0 to 999 as words whose least significant
// byte is the first digit: padded, the three digits with leading zeros;
// leading, the digits without them, and their number in the most
// significant byte.
struct DigitTriples {
  std::uint32_t padded[1000];
  std::uint32_t leading[1000];
};

constexpr DigitTriples makeDigitTriples() {
  DigitTriples triples{};
  for (std::uint32_t value = 0; value < 1000; ++value) {
    std::uint32_t const padded = ('0' + value / 100) |
                                 ('0' + value / 10 % 10) << 8 |
                                 ('0' + value % 10) << 16;
    std::uint32_t const zeros = value < 10 ? 2 : value < 100 ? 1 : 0;
    triples.padded[value] = padded;
    triples.leading[value] = padded >> (8 * zeros) | (3 - zeros) << 24;
  }
  return triples;
}

inline constexpr DigitTriples kDigitTriples = makeDigitTriples();

// Stores the four bytes of word at dst, its least significant byte first,
// whatever the machine's byte order: one store (and a byte swap on a
// big-endian machine) where the compiler tells the order, byte by byte
// elsewhere.
inline void storeLittleEndian32(char* dst, std::uint32_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(dst, &word, sizeof word);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap32(word);
  std::memcpy(dst, &word, sizeof word);
#else
  for (int k = 0; k < 4; ++k) {
    dst[k] = static_cast<char>(static_cast<unsigned char>(word >> (8 * k)));
  }
#endif
}

// Writes the digits of value, below 1000, with no leading zeros, to dst in
// one store of four bytes, and returns their number; the store's bytes past
// the digits change too.
inline std::size_t writeLeadingTriple(char* dst, std::uint32_t value) {
  std::uint32_t const word = kDigitTriples.leading[value];
  storeLittleEndian32(dst, word);
  return word >> 24;
}

// Writes the three digits of value, below 1000, leading zeros included, to
// dst in one store of four bytes; the fourth changes too.
inline void writeTriple(char* dst, std::uint32_t value) {
  storeLittleEndian32(dst, kDigitTriples.padded[value]);
}

// writeDecimal for a value of 10 or more: below 10^9, as the outputs'
// numbers are, three digits a store from a table, each later store over
// the byte past the one before; from 10^9 on, two digits at a time from
// the last, divided in 32 bits where the value fits them, which costs less.
inline std::size_t writeLongerDecimal(char* dst, std::uint64_t value) {
  if (value < 1000) {
    return writeLeadingTriple(dst, static_cast<std::uint32_t>(value));
  }
  if (value < 1000000) {
    std::uint32_t const low = static_cast<std::uint32_t>(value);
    std::uint32_t const high = low / 1000;
    std::size_t const n = writeLeadingTriple(dst, high);
    writeTriple(dst + n, low - high * 1000);
    return n + 3;
  }
  if (value < 1000000000) {
    std::uint32_t const low = static_cast<std::uint32_t>(value);
    std::uint32_t const high = low / 1000000;
    std::uint32_t const rest = low - high * 1000000;
    std::uint32_t const middle = rest / 1000;
    std::size_t const n = writeLeadingTriple(dst, high);
    writeTriple(dst + n, middle);
    writeTriple(dst + n + 3, rest - middle * 1000);
    return n + 6;
  }
  std::size_t const n = decimalLength(value);
  if (value <= 0xffffffffu) {
    writeDigitsBackward(dst + n, static_cast<std::uint32_t>(value));
  } else {
    writeDigitsBackward(dst + n, value);
  }
  return n;
}

// Writes value's decimal digits to dst, which has room for
// kMaxWideDecimalLength bytes, with no terminator, and returns their
// number: base 10, no leading zeros or spaces, as the C runtime's integer
// conversion writes it. Bytes of that room past the digits may change too.
inline std::size_t writeDecimal(char* dst, std::uint64_t value) {
  // A slot's number and a period are one digit.
  if (value < 10) {
    *dst = static_cast<char>('0' + value);
    return 1;
  }
  return writeLongerDecimal(dst, value);
}

// The same for a signed value, a minus sign first when it is negative; a
// 32-bit value takes at most kMaxDecimalLength bytes, and changes none
// past them.
inline std::size_t writeDecimal(char* dst, std::int64_t value) {
  if (value >= 0) return writeDecimal(dst, static_cast<std::uint64_t>(value));
  *dst = '-';
  return 1 + writeDecimal(dst + 1, std::uint64_t{0} -
                                       static_cast<std::uint64_t>(value));
}
inline std::size_t writeDecimal(char* dst, std::int32_t value) {
  return writeDecimal(dst, std::int64_t{value});
}

// Appends text, then spaces up to width; text longer than width is kept
// whole.
inline void appendLeft(std::string* dst, std::string_view text,
                       std::size_t width) {
  dst->append(text);
  if (text.size() < width) dst->append(width - text.size(), ' ');
}

// Appends spaces, then text, so that it ends at width; text longer than
// width is kept whole.
inline void appendRight(std::string* dst, std::string_view text,
                        std::size_t width) {
  if (text.size() < width) dst->append(width - text.size(), ' ');
  dst->append(text);
}

// Appends value's decimal digits, a minus sign first when negative, right
// aligned in width.
inline void appendNumber(std::string* dst, std::int64_t value,
                         std::size_t width) {
  char digits[kMaxWideDecimalLength];
  appendRight(dst, {digits, writeDecimal(digits, value)}, width);
}

}  // namespace acesso

#endif  // ACESSO_IO_TEXT_H_
