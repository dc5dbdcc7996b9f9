// SPDX-License-Identifier: MIT
#include "io/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

// Checks the encoding functions against tables of known answers and a sweep over the 256 byte
// values. Encoding names are looked up, Windows-1252 is mapped to code points and back, and fields
// are converted to UTF-8 for display. The last test covers the checks for valid UTF-8 and high
// bytes, and the naming of code points. The tests share no state.
TEST(TextEncodingTest, NamesOfTheEncodings) {
  struct Case {
    char const* name;
    std::optional<Encoding> encoding;
  } const cases[] = {
      {"auto", Encoding::kAuto},
      {"utf-8", Encoding::kUtf8},
      {"UTF8", Encoding::kUtf8},
      {"windows-1252", Encoding::kWindows1252},
      {"Latin1", Encoding::kWindows1252},
      {"iso-8859-1", Encoding::kWindows1252},
      {"cp1252", Encoding::kWindows1252},
      {"bytes", Encoding::kBytes},
      {"", std::nullopt},
      {"utf", std::nullopt},
      {"utf-88", std::nullopt},
      {"latin-1", std::nullopt},
  };
  // The name must match as a whole: "utf" and "utf-88" on either side of a known name give no
  // encoding.
  for (Case const& c : cases) {
    EXPECT_EQ(encodingNamed(c.name), c.encoding) << c.name;
  }
}

// Every Windows-1252 byte is a character, and its character is that byte
// again; the characters that it lacks have no byte.
TEST(TextEncodingTest, Windows1252BytesAndCharactersGoBothWays) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t const code = windows1252Code(static_cast<unsigned char>(byte));
    // Two bytes sharing one character would fail here, since the way back can return only one of
    // them.
    EXPECT_EQ(windows1252Byte(code), byte) << byte;
  }
  // The round trip alone would also hold for a plain identity map. 0x80 and 0x9f have codes unlike
  // their byte values, while 0xe3 keeps its own.
  EXPECT_EQ(windows1252Code(0x80), U'\u20ac');
  EXPECT_EQ(windows1252Code(0xe3), U'\u00e3');
  EXPECT_EQ(windows1252Code(0x9f), U'\u0178');
  for (char32_t const lacking : {U'\u0141', U'\u0159', U'\u2028', U'\U0001F600',
                                 U'\u0100'}) {
    // Keeping only the low byte would turn U+0141 into 0x41, an 'A'.
    EXPECT_EQ(windows1252Byte(lacking), -1) << lacking;
  }
}

TEST(TextEncodingTest, FieldsAreShownInUtf8) {
  struct Case {
    char const* what;
    std::string field;
    std::string shown;
  } const cases[] = {
      {"ASCII", "Rua A 12", "Rua A 12"},
      {"empty", "", ""},
      {"valid UTF-8 as it is", "Jo\xc3\xa3o", "Jo\xc3\xa3o"},
      {"Windows-1252 converted", "Jo\xe3o Gon\xe7" "alves",
       "Jo\xc3\xa3o Gon\xc3\xa7" "alves"},
      {"the euro and an opening quote of the 0x80 row", "\x80\x93",
       "\xe2\x82\xac\xe2\x80\x9c"},
      {"half a UTF-8 character is Windows-1252", "Assun\xc3",
       "Assun\xc3\x83"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker shows that the text is appended and what was there is kept.
    std::string shown = "<";
    appendDisplayed(&shown, c.field);
    EXPECT_EQ(shown, "<" + c.shown);
    // displayedSize must be an upper bound, less the marker: the two bytes 0x80 0x93 grow to six.
    EXPECT_LE(shown.size() - 1, displayedSize(c.field.size()));
  }
}

TEST(TextEncodingTest, ValidUtf8AndHighBytes) {
  EXPECT_TRUE(isValidUtf8(""));
  // One character of each UTF-8 length, from one byte to four.
  EXPECT_TRUE(isValidUtf8("a\xc3\xa7\xe2\x82\xac\xf0\x9f\x98\x80"));
  EXPECT_FALSE(isValidUtf8("a\xe7"));
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(isValidUtf8("\xc0\xaf"));      // overlong
  std::string text(40, 'a');
  EXPECT_FALSE(holdsHighByte(text));
  // The first and last bytes of the text, and both sides of the boundary between its first two
  // groups of eight.
  for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8},
                         std::size_t{39}}) {
    std::string high = text;
    high[at] = '\x80';
    EXPECT_TRUE(holdsHighByte(high)) << at;
  }
  // Short codes are padded to four hex digits; longer ones keep all their digits.
  EXPECT_EQ(codePointName(0x141), "U+0141");
  EXPECT_EQ(codePointName(0x1f600), "U+1F600");
}

}  // namespace

}  // namespace acesso
