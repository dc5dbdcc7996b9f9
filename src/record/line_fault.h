// SPDX-License-Identifier: MIT
// LineFault: what a record line holds that its fixed columns cannot take as
// it was meant: a tab among the columns, or a period column that holds no
// digit. Such a line still loads as its columns say; the fault is only told.
#ifndef ACESSO_RECORD_LINE_FAULT_H_
#define ACESSO_RECORD_LINE_FAULT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace acesso {

struct LineFault {
  static constexpr std::size_t kNoTab = static_cast<std::size_t>(-1);

  // The column (from 0) of the line's first tab, or kNoTab.
  std::size_t tab = kNoTab;
  // The byte in the period column when the line reaches that column and the
  // byte is no digit, or -1.
  int period = -1;

  bool any() const { return tab != kNoTab || period >= 0; }
};

// The faults of a record line's kept part (keptLine), which holds at most
// kRecordLineLength bytes: a tab in its columns, and a byte other than a
// digit in its period column. A line that ends before the period column has
// no period fault: its period is 0.
LineFault findLineFault(std::string_view line);

// What a warning says of a line with fault, which has one, without the
// file and the line: "a tab in column 7: ..." and "the period column (71)
// holds 'x', not a digit: ...", joined by "; " when the line has both.
std::string describeLineFault(LineFault const& fault);

// What the warning says of the count lines with a fault that follow the
// last that was named, which is line last_named (from 1).
std::string describeMoreFaults(std::uint64_t count, std::uint64_t last_named);

}  // namespace acesso

#endif  // ACESSO_RECORD_LINE_FAULT_H_
