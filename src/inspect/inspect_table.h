// SPDX-License-Identifier: MIT
// The table form of acesso-inspect: a heading, one row per slot cut to fit
// the width it is given (80 columns, as below, at the least), and the
// summary.
//
//   bucket slot    offset state    matricula nome           endereco periodo
//        1    1         4 occupied 2021001   Marta Quintel> Rua das Acaci> 1
//
// The fixed columns take 78 characters. Text is escaped, then cut where it
// runs past its column, with '>' as the last character shown; trailing
// spaces are dropped first, so a padded field is cut only when its text is
// too long. A number wider than its column widens the row. A slot with
// faults or ignored bytes has them at the end of its row, as
// "  faults: a;b" and "  ignored: c;d".
#ifndef ACESSO_INSPECT_INSPECT_TABLE_H_
#define ACESSO_INSPECT_INSPECT_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "format/bucket_check.h"
#include "inspect/inspect_form.h"
#include "inspect/inspect_summary.h"

namespace acesso {

// Width of a text column, in terminal columns, and the mark of a cut.
constexpr std::size_t kMatriculaWidth = 9;
constexpr std::size_t kNomeWidth = 14;
constexpr std::size_t kEnderecoWidth = 14;
constexpr char kCutMark = '>';

// Appends to dst the escaped text, cut to width terminal columns and padded
// with spaces to them. An escape counts 4 columns, a UTF-8 character one.
// show_utf8 shows the text in UTF-8 (writeDisplayed) before it is escaped.
void appendCell(std::string* dst, std::string_view text, std::size_t width,
                bool show_utf8 = false);

// The widths of the name's and the address's columns in a table of width
// terminal columns: the 80-column table's, and the room past 80 shared out
// between them up to their whole fields.
struct TableWidths {
  std::size_t nome = kNomeWidth;
  std::size_t endereco = kEnderecoWidth;
};
TableWidths tableWidths(std::size_t width);

// The width that the table fits: the terminal's where the output is one,
// else COLUMNS where it holds a number, else 80.
std::size_t tableWidth(std::size_t terminal_columns, char const* columns);

void appendTableHeading(std::string* dst, TableWidths widths = {});

// The row of the slot at index (0 to 2) of bucket (from 1), with its line
// end.
void appendTableRow(std::string* dst, std::uint64_t bucket, int index,
                    SlotReport const& slot, TableWidths widths = {},
                    bool show_utf8 = false);

// The summary, after an empty line.
void appendTableSummary(std::string* dst, InspectSummary const& summary);

// The table as a form: the heading, the rows and the summary; one bucket
// alone field by field (appendBucketView).
class InspectTable : public InspectForm {
 public:
  // A table that fits width columns; show_utf8 as appendCell takes it.
  explicit InspectTable(std::size_t width = 80, bool show_utf8 = false)
      : widths_(tableWidths(width)), show_utf8_(show_utf8) {}
  void appendHeading(std::string* dst) override;
  void appendRow(std::string* dst, std::uint64_t bucket, int index,
                 SlotReport const& slot) override;
  void appendSummary(std::string* dst, InspectSummary const& summary) override;
  void appendBucket(std::string* dst, unsigned char const* image,
                    std::uint64_t number, std::uint64_t buckets) override;

 private:
  TableWidths const widths_;
  bool const show_utf8_;
};

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_TABLE_H_
