// SPDX-License-Identifier: MIT
#include "inspect/bucket_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace acesso {

namespace {

// A newline at the very end of the text adds no empty line, so the count of lines is the count of
// lines written.
std::vector<std::string> lines(std::string const& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The line's first words: offset, size and field name.
std::string start(std::string const& line) {
  std::istringstream in(line);
  std::string offset, size, word, name;
  in >> offset >> size >> word;
  name = word;
  // Fields of a slot are named by three words, such as "slot 2 nome"; the bucket's own field has
  // just one, "reserved".
  if (word == "slot") {
    in >> word;
    name += " " + word;
    in >> word;
    name += " " + word;
  }
  return offset + " " + size + " " + name;
}

TEST(BucketViewTest, OneLinePerFieldAtItsAbsoluteOffset) {
  std::array<unsigned char, 268> image{};
  std::string text;
  appendBucketView(&text, image.data(), 3, 4);
  std::vector<std::string> const all = lines(text);
  // Two heading lines, then the reserved word and seven fields for each of three slots: 1 + 21 =
  // 22.
  ASSERT_EQ(all.size(), 2u + 22u);
  // Bucket 3 starts at (3 - 1) * 268 = 536, and its last byte is 536 + 267 = 803.
  EXPECT_EQ(all[0], "bucket 3 of 4, bytes 536 to 803");
  std::vector<std::string> want = {"536 4 reserved"};
  char const* const fields[] = {"state",    "header",    "matricula", "nome",
                                "endereco", "alignment", "periodo"};
  // These sizes add up to 88, the whole slot, so the running offset ends where the next slot
  // starts.
  std::size_t const sizes[] = {4, 4, 8, 33, 33, 2, 4};
  for (int s = 0; s < 3; ++s) {
    std::size_t offset = 536 + 4 + 88 * static_cast<std::size_t>(s);
    for (int f = 0; f < 7; ++f) {
      want.push_back(std::to_string(offset) + " " + std::to_string(sizes[f]) +
                     " slot " + std::to_string(s + 1) + " " + fields[f]);
      offset += sizes[f];
    }
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(start(all[i + 2]), want[i]);
  }
}

TEST(BucketViewTest, BytesValueAndNamesOfADamagedField) {
  std::array<unsigned char, 268> image{};
  image[0] = 0x2a;
  std::memcpy(image.data() + 4, "\x05\0\0\0", 4);
  // Slot 1's matricula becomes A, tab, B, NUL, C. The quoted text must stop at the NUL and show
  // the tab as \x09, while the C beyond it is reported as ignored, not as a fault.
  std::memcpy(image.data() + 12, "A\tB\0C", 5);
  // All 33 bytes, the terminator's included, are filled, so the nome has no NUL at all.
  std::memset(image.data() + 20, 'n', 33);
  std::vector<std::string> const all = [&] {
    std::string text;
    appendBucketView(&text, image.data(), 1, 1);
    return lines(text);
  }();
  auto ends = [](std::string const& line, std::string const& tail) {
    // The size is checked first, since the unsigned subtraction would wrap on a line shorter than
    // the tail.
    return line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(ends(all[2], " 42  ignored: reserved")) << all[2];
  EXPECT_NE(all[2].find(" 2a000000 "), std::string::npos) << all[2];
  EXPECT_TRUE(ends(all[3], " 5  fault: state")) << all[3];
  EXPECT_TRUE(ends(all[5], " \"A\\x09B\"  ignored: matricula-after-nul"))
      << all[5];
  // The bytes are shown in stored order in groups of four, including those after the NUL.
  EXPECT_NE(all[5].find(" 41094200 43000000 "), std::string::npos) << all[5];
  EXPECT_TRUE(ends(
      all[6], "\"" + std::string(33, 'n') + "\"  fault: nome-unterminated"))
      << all[6];
  // The line ends right after the empty text: an all-zero field carries neither a fault nor an
  // ignored note.
  EXPECT_TRUE(ends(all[7], " \"\"")) << all[7];
}

}  // namespace

}  // namespace acesso
