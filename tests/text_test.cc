// SPDX-License-Identifier: MIT
#include "io/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace acesso {

namespace {

TEST(TextTest, PaddingKeepsLongTextWholeAndAppendsAfterWhatIsThere) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string left;
    std::string right;
  };
  Case const cases[] = {
      {"ab", 4, "|ab  ", "|  ab"},
      {"abcd", 4, "|abcd", "|abcd"},
      {"abcdef", 4, "|abcdef", "|abcdef"},
      {"", 2, "|  ", "|  "},
      {"ab", 0, "|ab", "|ab"},
  };
  for (Case const& c : cases) {
    std::string left = "|";
    std::string right = "|";
    appendLeft(&left, c.text, c.width);
    appendRight(&right, c.text, c.width);
    EXPECT_EQ(left, c.left) << c.text << " in " << c.width;
    EXPECT_EQ(right, c.right) << c.text << " in " << c.width;
  }
}

// Every number the programs print goes through writeDecimal: each digit
// count at its edges, both signs, and the widest values of each type.
TEST(TextTest, DecimalDigitsAtEveryLengthsEdge) {
  struct Case {
    std::int64_t value;
    char const* text;
  };
  Case const cases[] = {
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
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (Case const& c : cases) {
    char buffer[kMaxWideDecimalLength];
    EXPECT_EQ(std::string(buffer, writeDecimal(buffer, c.value)), c.text);
    if (c.value >= std::numeric_limits<std::int32_t>::min() &&
        c.value <= std::numeric_limits<std::int32_t>::max()) {
      char narrow[kMaxDecimalLength];
      std::size_t const n =
          writeDecimal(narrow, static_cast<std::int32_t>(c.value));
      EXPECT_EQ(std::string(narrow, n), c.text);
    }
  }
  // The line numbers are unsigned: 10^19 and 2^64 - 1 take all 20 digits.
  std::uint64_t const wide[] = {9999999999999999999u, 10000000000000000000u,
                                std::numeric_limits<std::uint64_t>::max()};
  char const* const wide_texts[] = {"9999999999999999999", "10000000000000000000",
                                    "18446744073709551615"};
  for (std::size_t k = 0; k < 3; ++k) {
    char buffer[kMaxWideDecimalLength];
    EXPECT_EQ(std::string(buffer, writeDecimal(buffer, wide[k])),
              wide_texts[k]);
  }
}

TEST(TextTest, NumbersAreDecimalRightAligned) {
  struct Case {
    std::int64_t value;
    std::size_t width;
    std::string shown;
  };
  Case const cases[] = {
      {0, 3, "  0"},
      {-7, 3, " -7"},
      {12345, 3, "12345"},
      {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), 21, " -9223372036854775808"},
  };
  for (Case const& c : cases) {
    std::string text;
    appendNumber(&text, c.value, c.width);
    EXPECT_EQ(text, c.shown) << c.value;
  }
}

}  // namespace

}  // namespace acesso
