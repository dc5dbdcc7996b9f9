// SPDX-License-Identifier: MIT
// Text helpers that the messages and the inspector's views share: the hex
// digits, text padded to a column's width, and a number's decimal digits.
#ifndef ACESSO_IO_TEXT_H_
#define ACESSO_IO_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace acesso {

// The digit of each value from 0 to 15, lower case.
constexpr char kHexDigits[] = "0123456789abcdef";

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
  char digits[24];
  std::to_chars_result const result =
      std::to_chars(digits, digits + sizeof digits, value);
  appendRight(dst, {digits, static_cast<std::size_t>(result.ptr - digits)},
              width);
}

}  // namespace acesso

#endif  // ACESSO_IO_TEXT_H_
