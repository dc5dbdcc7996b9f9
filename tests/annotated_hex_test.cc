// SPDX-License-Identifier: MIT
#include "annotated_hex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace acesso {

namespace {

TEST(AnnotatedHexTest, ReadsEachKindOfByte) {
  // Offsets follow from the counts: two bytes, then five characters and 00, so the last line
  // starts at 8. The carriage return before a line feed counts as a blank.
  std::string const text =
      "# a comment\n"
      "\n"
      "0  01 fF    | two bytes\n"
      "2  \"a b|c\" 00 | text keeps its blanks and bars\r\n"
      "  8  3*7e\n";
  // The literals stay apart because a hex escape takes every hex digit that follows: the a of "a
  // b|c" would join \xff.
  std::string const expected = std::string("\x01\xff") + "a b|c" + '\0' + "~~~";
  EXPECT_EQ(bytesFromAnnotatedHex(text), expected);
}

TEST(AnnotatedHexTest, RefusesSlipsOfTheHand) {
  struct Case {
    char const* what;
    char const* text;
  } const cases[] = {
      {"offset behind the bytes", "0 01 02\n1 03\n"},
      {"offset ahead of the bytes", "0 01\n2 03\n"},
      {"missing offset", "| only a meaning\n"},
      {"offset not hex", "0x 01\n"},
      {"odd digit count", "0 012\n"},
      {"not a hex digit", "0 0g\n"},
      {"unterminated text", "0 \"abc\n"},
      {"count not decimal", "0 a*00\n"},
      {"count without a number", "0 *00\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(bytesFromAnnotatedHex(c.text), std::runtime_error);
  }
}

}  // namespace

}  // namespace acesso
