// SPDX-License-Identifier: MIT
#include "record/line_fault.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace acesso {

namespace {

// Each case feeds one line to findLineFault and compares describeLineFault's whole text, so a
// change of wording fails here as surely as a change of detection. Columns count from 0: column 71
// is the 72nd character.
TEST(LineFaultTest, FindsTabsAndPeriodsThatAreNoDigit) {
  std::string const good = recordLine("2024001", "Ana", "Rua A", '3');
  // Changes one byte of a copy, so good stays intact for the next case; at must lie inside the
  // line, since operator[] does not check it.
  auto with = [&good](std::size_t at, char byte) {
    std::string line = good;
    line[at] = byte;
    return line;
  };
  std::string const tab_note =
      ": the fields are fixed columns of characters, "
      "not separated by tabs";
  // Starts with the quote that closes the shown byte: "holds 'x" plus this gives "holds 'x', not a
  // digit".
  std::string const period_note = "', not a digit: the period loads as 0";
  // Faults can add up in one text, joined by "; ". The short line has 7+1+5+1+5+1+1 = 21
  // characters, columns 0 to 20, so its tab in column 7 is named first, then the fields from
  // column 21 on.
  struct Case {
    char const* what;
    std::string line;
    std::string said;  // empty: no fault
  } const cases[] = {
      {"a good line", good, ""},
      {"every digit is a period", with(71, '0'), ""},
      {"a line that ends before the period column", "3000004\tDiego\tRua D\t4",
       "a tab in column 7" + tab_note +
           "; only 21 characters: the fields from column 21 on load empty"},
      {"a line of 71 that ends in a space", good.substr(0, 71), ""},
      {"a line of 71 that ends in a digit",
       good.substr(0, 70) + "3",
       "the period is the 72nd character; this line ends with the digit in "
       "the address's last column: the period loads as 0"},
      {"one character", "2",
       "only 1 character: the fields from column 1 on load empty"},
      {"the first of two tabs", with(70, '\t').replace(39, 1, "\t"),
       "a tab in column 39" + tab_note},
      {"a tab in the period column", with(71, '\t'),
       "a tab in column 71" + tab_note + "; the period column (71) holds '" +
           "\\x09" + period_note},
      {"a letter", with(71, 'x'),
       "the period column (71) holds 'x" + period_note},
      {"a space", with(71, ' '),
       "the period column (71) holds ' " + period_note},
      {"a sign", with(71, '-'),
       "the period column (71) holds '-" + period_note},
      {"a byte that is not ASCII", with(71, '\xc3'),
       "the period column (71) holds '\\xc3" + period_note},
      {"a backslash", with(71, '\\'),
       "the period column (71) holds '\\x5c" + period_note},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    LineFault const fault = findLineFault(c.line);
    // Checked in both directions, so a false alarm on a good line fails too; only a line with a
    // fault has a text to compare.
    EXPECT_EQ(fault.any(), !c.said.empty());
    if (fault.any()) {
      EXPECT_EQ(describeLineFault(fault), c.said);
    }
  }
}

// The first argument is the count, which picks singular or plural wording; the second is the line
// after which those faults lie.
TEST(LineFaultTest, CountsTheLinesThatAreNotNamed) {
  EXPECT_EQ(describeMoreFaults(1, 12),
            "1 more line after line 12 has a fault of its columns or its "
            "text");
  EXPECT_EQ(describeMoreFaults(4000, 10),
            "4000 more lines after line 10 have faults of their columns or "
            "their text");
}

}  // namespace

}  // namespace acesso
