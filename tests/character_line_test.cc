// SPDX-License-Identifier: MIT
#include "record/character_line.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace acesso {

namespace {

// A UTF-8 record line aligned by characters: each field padded to its
// width in characters.
std::string byCharacters(std::string const& matricula, std::string const& nome,
                         std::string const& endereco, char periodo) {
  // Counts one character for each byte that is not of the form 10xxxxxx, the form of UTF-8's
  // continuation bytes. A name of 14 characters in 16 bytes thus gets 18 spaces for a width of 32.
  // The text must fit its width: the subtraction is unsigned and would wrap to a huge count.
  auto const padded = [](std::string text, std::size_t width) {
    std::size_t characters = 0;
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return text + std::string(width - characters, ' ');
  };
  // The widths and the period add up to 72 characters, but a two-byte letter adds a byte: joao
  // below has three of them and takes 75 bytes.
  return padded(matricula, 7) + padded(nome, 32) + padded(endereco, 32) +
         periodo;
}

struct Read {
  std::string columns;
  LineFault fault;
};

// The columns are copied into a string because they may lie in room, which ends with this
// function.
Read readLine(std::string const& line, Encoding encoding) {
  char room[kRecordLineLength];
  Read read;
  read.columns =
      std::string(readRecordColumns(line, encoding, room, &read.fault));
  return read;
}

TEST(CharacterLineTest, LinesReadByCharactersOrBytes) {
  // The literals break before "alves" because a hex escape takes in every hex digit after it, and
  // the 'a' would join \xa7.
  std::string const joao =
      byCharacters("2024001", "Jo\xc3\xa3o Gon\xc3\xa7" "alves",
                   "Rua S\xc3\xa3o Bento 12", '1');
  std::string const joao_stored =
      recordLine("2024001", "Jo\xe3o Gon\xe7" "alves", "Rua S\xe3o Bento 12",
                 '1');
  // Padded by bytes, as printf pads: a digit in the period column by bytes.
  std::string const padded =
      recordLine("2024001", "Jo\xc3\xa3o Gon\xc3\xa7" "alves",
                 "Rua S\xc3\xa3o Bento 12", '1');
  std::string const latin = joao_stored;
  // Holds U+0141 and U+0159, which Windows-1252 lacks, and U+00E1, which it has as \xe1. The first
  // two come back as '?'; the first is named in unheld and the other only counted, hence 0x141 and
  // 1 in its row.
  std::string const polish =
      byCharacters("2024003", "Ana \xc5\x81ucja Dvo\xc5\x99\xc3\xa1k",
                   "Avenida Paulista 900", '3');
  struct Case {
    char const* what;
    std::string line;
    Encoding encoding;
    // Where a line padded by bytes is read as UTF-8, this is 69 long instead of 72: three two-byte
    // letters make its 72 bytes 69 characters, and nothing is added to bring the period back to
    // its column.
    std::string columns;
    char32_t unheld = 0;
    std::size_t unheld_more = 0;
    bool not_utf8 = false;
  } const cases[] = {
      {"UTF-8 by characters", joao, Encoding::kAuto, joao_stored},
      {"UTF-8 by characters, asked for", joao, Encoding::kUtf8, joao_stored},
      {"UTF-8 padded by bytes stays bytes", padded, Encoding::kAuto, padded},
      // Read by characters, its padding of bytes moves the columns.
      {"UTF-8 padded by bytes, utf-8 asked for: by characters", padded,
       Encoding::kUtf8,
       "2024001Jo\xe3o Gon\xe7" "alves" + std::string(16, ' ') +
           "Rua S\xe3o Bento 12" + std::string(15, ' ') + "1"},
      {"Windows-1252 by bytes", latin, Encoding::kAuto, latin},
      {"Windows-1252 with utf-8 asked for", latin, Encoding::kUtf8, latin, 0,
       0, true},
      {"windows-1252 asked for takes UTF-8 as bytes", joao,
       Encoding::kWindows1252, joao.substr(0, 72)},
      {"bytes", joao, Encoding::kBytes, joao.substr(0, 72)},
      {"characters Windows-1252 lacks", polish, Encoding::kAuto,
       recordLine("2024003", "Ana ?ucja Dvo?\xe1k", "Avenida Paulista 900",
                  '3'),
       0x141, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Read const read = readLine(c.line, c.encoding);
    EXPECT_EQ(read.columns, c.columns);
    EXPECT_EQ(read.fault.unheld, c.unheld);
    EXPECT_EQ(read.fault.unheld_more, c.unheld_more);
    EXPECT_EQ(read.fault.not_utf8, c.not_utf8);
    // -1 stands for no cut field, since 0 is already the number of the first one.
    EXPECT_EQ(read.fault.cut_field, -1);
  }
}

// readLatinLine takes a line only where readRecordColumns under auto would
// read it by characters with nothing to note, and then gives the same
// columns and the same fields' bytes in the line; each other line is left
// to readRecordColumns.
TEST(CharacterLineTest, LatinLinesReadAsTheCharacterPathReadsThem) {
  std::string const joao =
      byCharacters("2024001", "Jo\xc3\xa3o Gon\xc3\xa7" "alves",
                   "Rua S\xc3\xa3o Bento 12", '1');
  // A letter at each field's last column and at a word's last byte.
  std::string const edges = byCharacters(
      "202400\xc3\xa9", std::string(31, 'a') + "\xc3\xb3",
      "\xc3\xa7" + std::string(30, 'b') + "\xc2\xaa", '7');
  struct Case {
    char const* what;
    std::string line;  // with what follows it in the block
    // Whether readLatinLine must take the line; where false, it must return 0.
    bool latin;
  } const cases[] = {
      {"UTF-8 by characters", joao + "\n", true},
      {"a next line after it", joao + "\n" + joao + "\n", true},
      {"letters at the edges", edges + "\n", true},
      {"no line end yet", joao, false},
      {"a CR before the LF", joao + "\r\n", false},
      {"more after the columns", joao + "x\n", false},
      {"padded by bytes",
       recordLine("2024001", "Jo\xc3\xa3o", "Rua S\xc3\xa3o Bento 12", '1') +
           "\n",
       false},
      {"Windows-1252",
       recordLine("2024001", "Jo\xe3o", "Rua S\xe3o Bento 12", '1') + "\n",
       false},
      {"a character Windows-1252 lacks",
       byCharacters("2024003", "Ana \xc5\x81ucja", "Rua 9", '3') + "\n", false},
      {"a C1 control", byCharacters("2024003", "Ana\xc2\x85", "Rua 9", '3') +
                           "\n",
       false},
      {"stored bytes that read as UTF-8",
       byCharacters("2024004", "\xc3\x83\xc2\xa9", "Rua 9", '4') + "\n", false},
      {"a tab", byCharacters("2024005", "Jo\xc3\xa3o\tSilva", "Rua 9", '5') +
                    "\n",
       false},
      {"no period", byCharacters("2024006", "Jo\xc3\xa3o", "Rua 9", ' ') + "\n",
       false},
      {"a short line", "2024007Jo\xc3\xa3o\n", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    char room[kRecordLineLength];
    ColumnSource source;
    std::size_t const size =
        readLatinLine(c.line.data(), c.line.size(), room, &source);
    // ASSERT ends the test at a wrong row: a line wrongly refused has size 0, and size - 1 below
    // would wrap.
    ASSERT_EQ(size != 0, c.latin);
    if (!c.latin) continue;
    // The size covers the first line and its LF, not what follows in the block: joao's 75 bytes
    // give 76, with or without a second line after it.
    EXPECT_EQ(size, c.line.find('\n') + 1);
    // The other reader gets the line without its LF. This string and expected_room must outlive
    // expected, a view that may point into either.
    std::string const wide = c.line.substr(0, size - 1);
    char expected_room[kRecordLineLength];
    LineFault fault;
    ColumnSource expected_source;
    std::string_view const expected = readRecordColumns(
        wide, Encoding::kAuto, expected_room, &fault, &expected_source);
    EXPECT_EQ(std::string(room, kRecordLineLength), std::string(expected));
    // The reading compared against must itself have nothing to note, or the line was one that
    // readLatinLine had to leave alone.
    EXPECT_FALSE(fault.any());
    EXPECT_TRUE(expected_source.exact);
    EXPECT_EQ(source.nome, expected_source.nome);
    EXPECT_EQ(source.endereco, expected_source.endereco);
    EXPECT_EQ(source.periodo, expected_source.periodo);
  }
}

// A UTF-8 line padded by bytes whose field was cut in the middle of a
// character, as printf's "%-32.32s" cuts it.
TEST(CharacterLineTest, AFieldCutInTheMiddleOfACharacterIsNoted) {
  // After the seven digits, the name's 32 bytes end on \xc3 and \xa7 falls into the address. That
  // line has 72 bytes but 71 characters, so its period stands in the last column only when counted
  // by bytes.
  std::string const nome = std::string(31, 'a') + "\xc3\xa7";  // 33 bytes
  struct Case {
    char const* what;
    std::string line;
    // 0 is the registration number, 1 the name and -1 no field. The address row expects -1 because
    // its 73 bytes are exactly 72 characters with the period last: read by characters, the letter
    // is whole.
    int cut_field;
  } const cases[] = {
      {"the name", "2024001" + nome + std::string(31, ' ') + "1", 1},
      {"the registration number", "202400\xc3\xa7" + std::string(63, ' ') + "1",
       0},
      {"the address",
       "2024001" + std::string(32, ' ') + std::string(31, 'b') +
           "\xc3\xa7"
           "1",
       -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Read const read = readLine(c.line, Encoding::kAuto);
    EXPECT_EQ(read.fault.cut_field, c.cut_field);
  }
}

}  // namespace

}  // namespace acesso
