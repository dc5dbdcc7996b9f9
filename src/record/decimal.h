// SPDX-License-Identifier: MIT
// Decimal text of 32-bit integers: base 10, a minus sign for negative values,
// no leading zeros or spaces, as the C runtime's integer conversion writes it.
#ifndef ACESSO_RECORD_DECIMAL_H_
#define ACESSO_RECORD_DECIMAL_H_

#include <cstddef>
#include <cstdint>

namespace acesso {

// Room for the longest text, "-2147483648".
constexpr std::size_t kMaxDecimalLength = 11;

// Writes the decimal text of value to dst, which has room for
// kMaxDecimalLength bytes, with no terminator, and returns its length.
std::size_t writeDecimal(char* dst, std::int32_t value);

}  // namespace acesso

#endif  // ACESSO_RECORD_DECIMAL_H_
