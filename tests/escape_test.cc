// SPDX-License-Identifier: MIT
#include "io/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

// Pins which bytes are rewritten as a backslash, an x and two hex digits, and which are copied.
// The table goes through this helper, whose leading '<' shows that earlier text in the output
// survives the append. The two sweeps cover single bytes and two-byte characters, and ask
// firstEscapeUnit how many bytes the first unit takes and whether it is escaped. The last test
// covers the variant for file names, whose result depends on the platform.
std::string escaped(std::string const& bytes) {
  std::string out = "<";
  appendEscaped(&out, bytes);
  return out;
}

TEST(EscapeTest, ControlsInvalidBytesAndBackslashBecomeHex) {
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
      {" ~", "< ~"},
      // Valid UTF-8 passes: accented letters, other scripts, 4-byte forms.
      {"Jo\xc3\xa3o Concei\xc3\xa7\xc3\xa3o",
       "<Jo\xc3\xa3o Concei\xc3\xa7\xc3\xa3o"},
      {"\xc2\xa0\xc2\xbf", "<\xc2\xa0\xc2\xbf"},
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "<\xe2\x82\xac \xf0\x9f\x98\x80"},
      // U+061B, beside the controls, passes.
      {"\xd8\x9b", "<\xd8\x9b"},
      // Bytes that form no valid UTF-8, each on its own.
      {"\x80\xff", "<\\x80\\xff"},
      {"Jo\xe3o", "<Jo\\xe3o"},
      {"\xc3", "<\\xc3"},
      {"\xe2\x82", "<\\xe2\\x82"},
      {"\xe2\x82"
       "A",
       "<\\xe2\\x82A"},
      {"\xc0\xaf", "<\\xc0\\xaf"},                    // overlong '/'
      {"\xe0\x80\xaf", "<\\xe0\\x80\\xaf"},           // overlong '/'
      {"\xed\xa0\x80", "<\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "<\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xf5\x80\x80\x80", "<\\xf5\\x80\\x80\\x80"},
      // The C1 controls U+0080 to U+009F, as UTF-8.
      {"\xc2\x80", "<\\xc2\\x80"},
      {"a\xc2\x9b"
       "31mb",
       "<a\\xc2\\x9b31mb"},
      {"\xc2\x9d\xc2\x9c", "<\\xc2\\x9d\\xc2\\x9c"},
      {"\xc2\x9f", "<\\xc2\\x9f"},
      // The bidirectional controls.
      {"\xd8\x9c", "<\\xd8\\x9c"},  // U+061C
      {"\xe2\x80\x8e\xe2\x80\x8f", "<\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
      {"\xe2\x80\xaa", "<\\xe2\\x80\\xaa"},  // U+202A
      {"txt.\xe2\x80\xae"
       "exe",
       "<txt.\\xe2\\x80\\xaeexe"},           // U+202E
      {"\xe2\x81\xa6", "<\\xe2\\x81\\xa6"},  // U+2066
      {"\xe2\x81\xa9", "<\\xe2\\x81\\xa9"},  // U+2069
      // The invisible format characters: a name with them looks like one
      // without.
      {"Ana\xe2\x80\x8b", "<Ana\\xe2\\x80\\x8b"},  // U+200B
      {"\xe2\x80\x8c\xe2\x80\x8d", "<\\xe2\\x80\\x8c\\xe2\\x80\\x8d"},
      {"a\xe2\x81\xa0"
       "b",
       "<a\\xe2\\x81\\xa0b"},  // U+2060
      {"\xef\xbb\xbf"
       "1 1",
       "<\\xef\\xbb\\xbf1 1"},  // U+FEFF
      // A name that renders as "AnaB": U+00AD and a tag character.
      {"Ana\xc2\xad\xf3\xa0\x80\x81"
       "B",
       "<Ana\\xc2\\xad\\xf3\\xa0\\x80\\x81B"},
      // Their neighbours pass: U+200A, U+2070, U+FEFE.
      {"\xe2\x80\x8a\xe2\x81\xb0\xef\xbb\xbe",
       "<\xe2\x80\x8a\xe2\x81\xb0\xef\xbb\xbe"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(escaped(c.bytes), c.want) << c.want;
  }
}

TEST(EscapeTest, EverySingleByteIsEscapedOrPassedAlone) {
  for (int b = 0; b < 256; ++b) {
    std::string const one(1, static_cast<char>(b));
    std::string out;
    appendEscaped(&out, one);
    // From 0x80 up, no byte is a whole UTF-8 character by itself, so each is escaped here. The
    // backslash is escaped too, which keeps a typed "\x1b" distinct from the escape of the byte
    // 0x1b. An escaped byte takes four characters.
    bool const control = b < 0x20 || b >= 0x7f || b == '\\';
    EXPECT_EQ(out.size(), control ? 4u : 1u) << b;
    EscapeUnit const unit = firstEscapeUnit(one);
    EXPECT_EQ(unit.length, 1u) << b;
    EXPECT_EQ(unit.escaped, control) << b;
  }
}

// The UTF-8 bytes of code.
std::string utf8(char32_t code) {
  if (code < 0x800) {
    return {static_cast<char>(0xc0 | (code >> 6)),
            static_cast<char>(0x80 | (code & 0x3f))};
  }
  if (code < 0x10000) {
    return {static_cast<char>(0xe0 | (code >> 12)),
            static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
            static_cast<char>(0x80 | (code & 0x3f))};
  }
  return {static_cast<char>(0xf0 | (code >> 18)),
          static_cast<char>(0x80 | ((code >> 12) & 0x3f)),
          static_cast<char>(0x80 | ((code >> 6) & 0x3f)),
          static_cast<char>(0x80 | (code & 0x3f))};
}

// The escaped class at its edges: the C1 controls, every default-ignorable
// code point of Unicode 15, every format character and the two separators,
// each range's first and last escaped, and the character on either side
// passing.
TEST(EscapeTest, InvisibleCharactersAreEscapedAndTheirNeighboursPass) {
  struct Range {
    char32_t first;
    char32_t last;
  } const ranges[] = {
      {0x0080, 0x009f},   {0x00ad, 0x00ad},   {0x034f, 0x034f},
      {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
      {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},
      {0x115f, 0x1160},   {0x17b4, 0x17b5},   {0x180b, 0x180f},
      {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x206f},
      {0x3164, 0x3164},   {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},
      {0xffa0, 0xffa0},   {0xfff0, 0xfffb},   {0x110bd, 0x110bd},
      {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
      {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
  };
  for (Range const& range : ranges) {
    for (char32_t const code : {range.first, range.last}) {
      EscapeUnit const unit = firstEscapeUnit(utf8(code));
      EXPECT_EQ(unit.length, utf8(code).size()) << std::hex << code;
      EXPECT_TRUE(unit.escaped) << std::hex << code;
    }
    for (char32_t const code : {range.first - 1, range.last + 1}) {
      if (code < 0x80) continue;
      EXPECT_FALSE(firstEscapeUnit(utf8(code)).escaped) << std::hex << code;
    }
  }
}

// writeEscaped fills at most the room that escapedSize gives, and returns
// the end of what it wrote; an empty text writes nothing.
TEST(EscapeTest, WriteEscapedStaysInItsRoom) {
  struct Case {
    std::string bytes;
    std::string want;
  } const cases[] = {
      {"", ""},
      {"Ana", "Ana"},
      {"\x1b\xff\\", "\\x1b\\xff\\x5c"},
      {"a\xe2\x80\x8bz", "a\\xe2\\x80\\x8bz"},
  };
  for (Case const& c : cases) {
    std::string room(escapedSize(c.bytes.size()) + 1, '#');
    char* const end = writeEscaped(room.data(), c.bytes);
    EXPECT_EQ(std::string(room.data(), end), c.want);
    EXPECT_EQ(room.back(), '#');
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string room(escapedSize(all.size()) + 1, '#');
  // Of the 256 bytes alone, 94 pass (0x20 to 0x7E but the backslash) and
  // 162 take four bytes each.
  char* const end = writeEscaped(room.data(), all);
  EXPECT_EQ(end - room.data(), 94 + 162 * 4);
  EXPECT_EQ(room.back(), '#');
}

TEST(EscapeTest, NamesKeepTheSystemsDirectorySeparator) {
  std::string out;
  appendEscapedName(&out,
                    "C:\\dir\\a\x1b"
                    "b\\\xe2\x80\xae.txt");
#ifdef _WIN32
  // The backslash after "b" stays as a separator, so it stands directly before the one that opens
  // "\xe2".
  EXPECT_EQ(out, "C:\\dir\\a\\x1bb\\\\xe2\\x80\\xae.txt");
#else
  // Here a backslash is an ordinary character of the name and is escaped like other text.
  EXPECT_EQ(out, "C:\\x5cdir\\x5ca\\x1bb\\x5c\\xe2\\x80\\xae.txt");
#endif
  // The function appends, so the first result has to go before the next check.
  out.clear();
  appendEscapedName(&out, "../dir/a\x07.txt");
  EXPECT_EQ(out, "../dir/a\\x07.txt");
}

}  // namespace

}  // namespace acesso
