#include "io/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string escaped(std::string const& bytes) {
  std::string out = "<";
  appendEscaped(&out, bytes);
  return out;
}

TEST(EscapeTest, ControlBytesDeleteAndBackslashBecomeHex) {
  struct Case {
    std::string bytes;
    std::string want;
  } const cases[] = {
      {"", "<"},
      {"plain text, 100%", "<plain text, 100%"},
      {std::string("\0", 1), "<\\x00"},
      {"\x01\x1f", "<\\x01\\x1f"},
      {"a\tb\nc\rd", "<a\\x09b\\x0ac\\x0dd"},
      {"\x1b]0;title\x07", "<\\x1b]0;title\\x07"},
      {"\x7f", "<\\x7f"},
      {"C:\\dir", "<C:\\x5cdir"},
      // Space, the last printable ASCII byte and bytes from 0x80 on pass.
      {" ~", "< ~"},
      {"Jo\xc3\xa3o \x80\xff", "<Jo\xc3\xa3o \x80\xff"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(escaped(c.bytes), c.want) << c.want;
  }
}

TEST(EscapeTest, EveryByteIsEscapedOrPassedAlone) {
  for (int b = 0; b < 256; ++b) {
    std::string const one(1, static_cast<char>(b));
    std::string out;
    appendEscaped(&out, one);
    bool const control = b < 0x20 || b == 0x7f || b == '\\';
    EXPECT_EQ(out.size(), control ? 4u : 1u) << b;
    EXPECT_EQ(needsEscape(static_cast<unsigned char>(b)), control) << b;
  }
}

}  // namespace
