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

// Writes value's decimal digits to dst, which has room for
// kMaxWideDecimalLength bytes, with no terminator, and returns their
// number: base 10, no leading zeros or spaces, as the C runtime's integer
// conversion writes it. A value that fits 32 bits, as the outputs' numbers
// do, is divided in 32 bits, which costs less.
inline std::size_t writeDecimal(char* dst, std::uint64_t value) {
  // A slot's number and a period are one digit.
  if (value < 10) {
    *dst = static_cast<char>('0' + value);
    return 1;
  }
  std::size_t const n = decimalLength(value);
  if (value <= 0xffffffffu) {
    writeDigitsBackward(dst + n, static_cast<std::uint32_t>(value));
  } else {
    writeDigitsBackward(dst + n, value);
  }
  return n;
}

// The same for a signed value, a minus sign first when it is negative; a
// 32-bit value takes at most kMaxDecimalLength bytes.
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
