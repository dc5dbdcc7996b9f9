#include "escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeTest, ControlBytesAndBackslashBecomeHex) {
  struct Case {
    std::string bytes;
    std::string expected;
  } const cases[] = {
      {"", ""},
      {"plain text 123 ~!", "plain text 123 ~!"},
      {std::string("\0", 1), "\\x00"},
      {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
      {"\x1b[2J", "\\x1b[2J"},
      {"\x1f\x20", "\\x1f "},
      {"\x7e\x7f", "~\\x7f"},
      {"back\\slash", "back\\x5cslash"},
      // UTF-8 and any byte from 0x80 on pass as they are.
      {"a\xc3\xa7\xc3\xa3o \x80\xff", "a\xc3\xa7\xc3\xa3o \x80\xff"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string text = "<";
    appendEscaped(&text, c.bytes);
    EXPECT_EQ(text, "<" + c.expected);
  }
}

}  // namespace
