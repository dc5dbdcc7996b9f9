// SPDX-License-Identifier: MIT
// LineFault: what a record line holds that its fixed columns cannot take as
// it was meant: a tab among the columns, a period column that holds no
// digit, columns miscounted by one or cut short, a line of headings, and
// text that the data file cannot hold as it was written. Such a line still
// loads as its columns say; the fault is only told.
#ifndef ACESSO_RECORD_LINE_FAULT_H_
#define ACESSO_RECORD_LINE_FAULT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace acesso {

struct LineFault {
  static constexpr std::size_t kNoTab = static_cast<std::size_t>(-1);
  static constexpr std::size_t kNotShort = static_cast<std::size_t>(-1);

  // The column (from 0) of the line's first tab, or kNoTab.
  std::size_t tab = kNoTab;
  // The byte in the period column when the line reaches that column and the
  // byte is no digit, or -1.
  int period = -1;
  // The length of a non-empty line shorter than the period column, in the
  // characters that it was read by, or kNotShort.
  std::size_t short_length = kNotShort;
  // The line stops one column short of the period, with a digit there: the
  // period was put in the address's last column.
  bool period_in_address = false;
  // The student file's first line holds no digit in the registration
  // number or the period column: column headings.
  bool heading = false;

  // Found while the line was read by characters (readRecordColumns): the
  // first character that Windows-1252 cannot hold, stored as '?', or 0, and
  // how many more the line holds.
  char32_t unheld = 0;
  std::size_t unheld_more = 0;
  // Read by bytes: the first field (0 to 2) whose end cuts a UTF-8
  // character in two, or -1.
  int cut_field = -1;
  // --encoding utf-8, and the line is not UTF-8: it was read by bytes.
  bool not_utf8 = false;

  bool any() const {
    return tab != kNoTab || period >= 0 || short_length != kNotShort ||
           period_in_address || heading || unheld != 0 || cut_field >= 0 ||
           not_utf8;
  }
};

// Adds to *fault the faults of a record line's columns (the kept part as
// extrairAluno takes it, at most kRecordLineLength bytes): a tab in them, a
// byte other than a digit in its period column, a line that ends before
// that column, and, for the file's first line (first), headings. A line
// that ends before the period column has no period fault: its period is 0.
void findLineFault(std::string_view line, bool first, LineFault* fault);
inline LineFault findLineFault(std::string_view line, bool first = false) {
  LineFault fault;
  findLineFault(line, first, &fault);
  return fault;
}

// What a warning says of a line with fault, which has one, without the
// file and the line: "a tab in column 7: ..." and "the period column (71)
// holds 'x', not a digit: ...", and the others, joined by "; " when the
// line has more than one. students names the file in the heading's advice;
// show_utf8 says that a quoted byte is shown as Windows-1252 text in UTF-8.
std::string describeLineFault(LineFault const& fault,
                              std::string_view students = {},
                              bool show_utf8 = false);

// What the warning says of the count lines with a fault that follow the
// last that was named, which is line last_named (from 1).
std::string describeMoreFaults(std::uint64_t count, std::uint64_t last_named);

}  // namespace acesso

#endif  // ACESSO_RECORD_LINE_FAULT_H_
