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
