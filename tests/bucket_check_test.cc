// SPDX-License-Identifier: MIT
#include "format/bucket_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace acesso {

namespace {

using Image = std::array<unsigned char, 268>;

// Copies all of bytes, NULs included, and adds no terminator. The caller keeps offset plus size
// within the 268 bytes.
void put(Image& image, std::size_t offset, std::string const& bytes) {
  std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

// An image as this program writes it: three occupied slots with short,
// NUL-filled fields and zero in every skipped byte.
Image cleanImage() {
  // The braces zero the whole image, so the skipped bytes and the rest of each text field start as
  // NUL.
  Image image{};
  // Slots are 88 bytes apart after a 4-byte word: 4, 92, 180, and 180 + 88 = 268 ends the image.
  for (std::size_t slot : {4u, 92u, 180u}) {
    put(image, slot, std::string("\x01\0\0\0", 4));
    put(image, slot + 8, "2024001");
    put(image, slot + 16, "Ana");
    // The address array takes bytes 49 to 81 of the slot; 82 and 83 lie between it and the period
    // at 84, and are the ones the alignment cases change.
    put(image, slot + 49, "Rua A");
    put(image, slot + 84, std::string("\x03\0\0\0", 4));
  }
  return image;
}

// Puts damage on the left of the bar and ignored bytes on the right, so one string shows both; " |
// " alone means neither.
std::string names(SlotReport const& r) {
  std::string text;
  appendFaultNames(&text, r.faults);
  text += " | ";
  appendIgnoredNames(&text, r.ignored);
  return text;
}

TEST(BucketCheckTest, CleanSlotHasItsFieldsAndNoNames) {
  Image const image = cleanImage();
  SlotReport const r = checkSlot(image.data(), 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.matricula, "2024001");
  EXPECT_EQ(r.nome, "Ana");
  EXPECT_EQ(r.endereco, "Rua A");
  EXPECT_EQ(r.periodo, 3);
  EXPECT_EQ(names(r), " | ");
}

// Each change is made to slot 2 (at 92) of a clean image; the other slots
// must stay clean unless the change is to the bucket's reserved word.
TEST(BucketCheckTest, EachDamageGivesItsName) {
  struct Case {
    std::size_t offset;
    std::string bytes;
    std::string want;
  } const cases[] = {
      {92, std::string("\x03\0\0\0", 4), "state | "},
      {92, "\xff\xff\xff\xff", "state | "},
      {92, std::string("\0\0\0\x01", 4), "state | "},
      {92, std::string("\x02\0\0\0", 4), " | "},
      {92, std::string("\0\0\0\0", 4), " | "},
      {100, "12345678", "matricula-unterminated | "},
      {108, std::string(33, 'n'), "nome-unterminated | "},
      {141, std::string(33, 'e'), "endereco-unterminated | "},
      // 32 bytes of text and the terminator: full width, no damage.
      {108, std::string(32, 'n'), " | "},
      {0, "\x01", " | reserved"},
      {3, "\x80", " | reserved"},
      {96, "\x01", " | header"},
      {99, "\xff", " | header"},
      {100, std::string("12\0x", 4), " | matricula-after-nul"},
      {108 + 3 + 1, "x", " | nome-after-nul"},
      {108 + 32, "x", " | nome-after-nul"},
      {141 + 32, "\x01", " | endereco-after-nul"},
      {174, "\x01", " | alignment"},
      {175, "\x01", " | alignment"},
      // Names come in their fixed order, whatever the order of the bytes.
      {92,
       std::string("\x07\0\0\0\x01\0\0\0", 8) + std::string(8, 'm') +
           std::string(33, 'n') + std::string(33, 'e') + "\x01\x01",
       "state;matricula-unterminated;nome-unterminated;"
       "endereco-unterminated | header;alignment"},
      {100, std::string("a\0b\0\0\0\0\0", 8) + std::string("\0z", 2),
       " | matricula-after-nul;nome-after-nul"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.want + " at " + std::to_string(c.offset));
    Image image = cleanImage();
    put(image, c.offset, c.bytes);
    EXPECT_EQ(names(checkSlot(image.data(), 1)), c.want);
    // Bytes 0 to 3 belong to no slot, so a change there is reported by all three; a change further
    // on must leave slots 0 and 2 without names.
    std::string const reserved = c.offset < 4 ? " | reserved" : " | ";
    EXPECT_EQ(names(checkSlot(image.data(), 0)), reserved);
    EXPECT_EQ(names(checkSlot(image.data(), 2)), reserved);
  }
}

TEST(BucketCheckTest, TextIsUpToTheFirstNulOrTheWholeArray) {
  Image image = cleanImage();
  // Eight characters fill the registration array and leave no NUL, so the text is all eight and
  // does not run on into the name.
  put(image, 100, "ABCDEFGH");
  put(image, 108, std::string("Jo\0Lixo", 7));
  put(image, 141, std::string(32, 'e') + "!");
  // Offset 176 is 92 + 84. The lowest byte comes first, so 80 in the last one sets the sign bit
  // alone.
  put(image, 176, std::string("\0\0\0\x80", 4));
  SlotReport const r = checkSlot(image.data(), 1);
  EXPECT_EQ(r.matricula, "ABCDEFGH");
  EXPECT_EQ(r.nome, "Jo");
  EXPECT_EQ(r.endereco, std::string(32, 'e') + "!");
  EXPECT_EQ(r.periodo, INT32_MIN);
}

TEST(BucketCheckTest, StatesHaveNamesOnlyForTheThreeStates) {
  EXPECT_STREQ(stateName(0), "empty");
  EXPECT_STREQ(stateName(1), "occupied");
  EXPECT_STREQ(stateName(2), "released");
  // A null pointer, not an empty string, marks a state without a name, below the range as well as
  // above.
  EXPECT_EQ(stateName(3), nullptr);
  EXPECT_EQ(stateName(-1), nullptr);
}

}  // namespace

}  // namespace acesso
