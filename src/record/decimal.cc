// SPDX-License-Identifier: MIT
#include "record/decimal.h"

#include <charconv>

namespace acesso {

std::size_t writeDecimal(char* dst, std::int32_t value) {
  // The room always suffices, so the conversion cannot fail.
  std::to_chars_result const r =
      std::to_chars(dst, dst + kMaxDecimalLength, value);
  return static_cast<std::size_t>(r.ptr - dst);
}

}  // namespace acesso
