// SPDX-License-Identifier: MIT
#include "record/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace acesso {

namespace {

// Passes values to writeDecimal and compares just the returned number of characters, so the buffer
// needs no terminating NUL. INT_MIN is the longest text here, 11 characters with its sign, and its
// magnitude does not fit in a 32-bit int.
TEST(DecimalTest, WritesBaseTenWithMinusSign) {
  struct Case {
    std::int32_t value;
    char const* text;
  } const cases[] = {
      {0, "0"},
      {7, "7"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {-1, "-1"},
      {-10, "-10"},
      {1000000, "1000000"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {-1000000000, "-1000000000"},
      {INT_MAX, "2147483647"},
      {INT_MIN, "-2147483648"},
  };
  for (Case const& c : cases) {
    char buffer[kMaxDecimalLength];
    std::size_t const n = writeDecimal(buffer, c.value);
    EXPECT_EQ(std::string(buffer, n), c.text);
  }
}

}  // namespace

}  // namespace acesso
