// SPDX-License-Identifier: MIT
#include "inspect/inspect_table.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

// The brackets make the padding at the end of a cell visible in the expected strings.
std::string cell(std::string const& text, std::size_t width) {
  std::string out;
  appendCell(&out, text, width);
  return "[" + out + "]";
}

// A cut cell ends in '>', which takes one of its columns. In width 6, "a", the four columns of an
// escaped tab and '>' just fit; after "ab" the escape would leave no column for '>', so it is
// dropped whole and the cell is padded with three spaces.
TEST(InspectTableTest, CellsAreEscapedCutAndPadded) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string want;
  } const cases[] = {
      {"", 5, "[     ]"},
      {"Ana", 5, "[Ana  ]"},
      {"Anabe", 5, "[Anabe]"},
      {"Anabel", 5, "[Anab>]"},
      // Trailing spaces are padding: only text past the column is cut.
      {"Ana" + std::string(29, ' '), 5, "[Ana  ]"},
      {"Ana Maria" + std::string(23, ' '), 5, "[Ana >]"},
      // An escape is never split: it goes whole or not at all.
      {"a\tb", 6, "[a\\x09b]"},
      {"a\tbc", 6, "[a\\x09>]"},
      {"ab\tc", 6, "[ab>   ]"},
      {"\x1b[2J", 5, "[\\x1b>]"},
      // A UTF-8 character takes one column and is never split.
      {"Jo\xc3\xa3o", 4, "[Jo\xc3\xa3o]"},
      {"Jo\xc3\xa3o!", 4, "[Jo\xc3\xa3>]"},
      {"\xc3\xa3\xc3\xa3\xc3\xa3", 2, "[\xc3\xa3>]"},
      // A C1 or bidirectional control is escaped byte by byte, and goes
      // whole or not at all.
      {"a\xc2\x9b"
       "b",
       10, "[a\\xc2\\x9bb]"},
      {"a\xc2\x9b"
       "b",
       8, "[a>      ]"},
      {"\xe2\x80\xae"
       "ab",
       14, "[\\xe2\\x80\\xaeab]"},
      {"x\x9b", 5, "[x\\x9b]"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(cell(c.text, c.width), c.want) << c.want;
  }
}

// A slot with no faults and no ignored names; tests set those afterwards where they need them.
SlotReport slot(std::int32_t status, std::string_view nome) {
  SlotReport r;
  r.status = status;
  r.matricula = "2021001";
  r.nome = nome;
  r.endereco = "Rua A";
  r.periodo = 1;
  return r;
}

TEST(InspectTableTest, RowsFitEightyColumnsUntilTheyCarryNames) {
  std::string heading;
  appendTableHeading(&heading);
  EXPECT_EQ(heading,
            "bucket slot    offset state    matricula nome           "
            "endereco       periodo\n");

  std::string rows;
  // Slots are passed counted from 0 and printed from 1. The offset is (bucket - 1) * 268 + 4 + 88
  // * slot: bucket 999999 with slot 2 gives 267999464 + 180 = 267999644.
  appendTableRow(&rows, 1, 0, slot(1, "Marta Quintela Arruda"));
  appendTableRow(&rows, 999999, 2, slot(2, "Ana"));
  SlotReport damaged = slot(7, "Ana");
  damaged.faults = kFaultState | kFaultNomeUnterminated;
  damaged.ignored = kIgnoredReserved;
  appendTableRow(&rows, 2, 1, damaged);
  // The lowest 32-bit value, written as a subtraction because 2147483648 itself does not fit in an
  // int. Its eleven characters overflow the eight of the state column: the number is printed whole
  // and the rest of the row moves three columns right.
  appendTableRow(&rows, 3, 0, slot(-2147483647 - 1, "Ana"));
  EXPECT_EQ(rows,
            "     1    1         4 occupied 2021001   Marta Quintel> Rua A  "
            "              1\n"
            "999999    3 267999644 released 2021001   Ana            Rua A  "
            "              1\n"
            "     2    2       360 7        2021001   Ana            Rua A  "
            "              1  faults: state;nome-unterminated  ignored: "
            "reserved\n"
            "     3    1       540 -2147483648 2021001   Ana            Rua A "
            "               1\n");
  // That is 78 columns and the line end, which leaves the heading within eighty.
  EXPECT_EQ(heading.size(), 79u);
}

// The counts are held by position: faults[0] is the state and faults[2] the unterminated nome.
// Names with a count of zero are left out of the text, while the slot states are listed even at
// zero. One slot is "slot", three are "slots".
TEST(InspectTableTest, SummaryCountsEachName) {
  InspectSummary s;
  s.buckets = 2;
  s.occupied = 4;
  s.empty = 1;
  s.other_state = 1;
  s.slots_with_faults = 1;
  s.faults[0] = 1;
  s.faults[2] = 1;
  s.slots_with_ignored = 3;
  s.ignored[0] = 3;
  s.tail = 12;
  std::string text;
  appendTableSummary(&text, s);
  EXPECT_EQ(text,
            "\nbuckets: 2\n"
            "slots: 6 (4 occupied, 1 empty, 0 released, 1 in another state)\n"
            "faults: 1 slot (state 1, nome-unterminated 1)\n"
            "ignored: 3 slots (reserved 3)\n"
            "tail: 12 bytes past the last whole bucket\n");
}

}  // namespace

}  // namespace acesso
