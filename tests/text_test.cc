// SPDX-License-Identifier: MIT
#include "io/text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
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
    SCOPED_TRACE(c.text);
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

// The text of value as the C runtime writes it.
template <typename Integer>
std::string runtimeDecimal(Integer value) {
  char text[kMaxWideDecimalLength + 1];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// writeDecimal's text and what it leaves of a room of bytes all '#', with
// more after the room, which it must never reach.
template <typename Integer>
void expectDecimal(Integer value, std::size_t room) {
  char buffer[kMaxWideDecimalLength + 8];
  std::memset(buffer, '#', sizeof buffer);
  std::size_t const n = writeDecimal(buffer, value);
  ASSERT_EQ(std::string(buffer, n), runtimeDecimal(value));
  ASSERT_EQ(std::string(buffer + room, sizeof buffer - room),
            std::string(sizeof buffer - room, '#'))
      << value << ": a byte past the room changed";
}

// Every value below 10^6 and either side of each power of ten, through the
// digits' table, each way of writing them and the edges between, written
// as the runtime writes them and within the room that each type promises.
TEST(TextTest, DecimalDigitsAreTheRuntimesWithinTheRoom) {
  for (std::int32_t value = 0; value < 1000000; ++value) {
    expectDecimal(value, kMaxDecimalLength);
  }
  std::int64_t power = 1;
  for (int digits = 1; digits <= 18; ++digits) {
    power *= 10;
    for (std::int64_t value : {power - 1, power, power + 1}) {
      for (std::int64_t signed_value : {value, -value}) {
        if (signed_value >= std::numeric_limits<std::int32_t>::min() &&
            signed_value <= std::numeric_limits<std::int32_t>::max()) {
          expectDecimal(static_cast<std::int32_t>(signed_value),
                        kMaxDecimalLength);
        }
        expectDecimal(signed_value, kMaxWideDecimalLength);
      }
      expectDecimal(static_cast<std::uint64_t>(value), kMaxWideDecimalLength);
    }
  }
  // A stride across the 32-bit values, digits of every kind at every place.
  for (std::uint64_t value = 0; value <= 0xffffffffu; value += 999983) {
    expectDecimal(static_cast<std::int32_t>(value - 0x80000000u),
                  kMaxDecimalLength);
    expectDecimal(value, kMaxWideDecimalLength);
  }
  expectDecimal(std::numeric_limits<std::int32_t>::min(), kMaxDecimalLength);
  expectDecimal(std::numeric_limits<std::int32_t>::max(), kMaxDecimalLength);
  expectDecimal(std::numeric_limits<std::uint64_t>::max(),
                kMaxWideDecimalLength);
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
