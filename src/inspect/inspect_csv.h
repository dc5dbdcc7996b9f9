// SPDX-License-Identifier: MIT
// The CSV form of acesso-inspect (RFC 4180): a header row, then one row per
// slot. Text fields are escaped, then quoted when they hold a comma or a
// double quote; an escaped field never holds a line end. A text field that
// a spreadsheet would take for a formula (its first byte '=', '+', '-',
// '@', TAB or CR) starts with a '\'', which makes it text there; so does
// one that starts with a '\'' of its own, so that a reader gets every field
// back by dropping one leading '\''.
#ifndef ACESSO_INSPECT_INSPECT_CSV_H_
#define ACESSO_INSPECT_INSPECT_CSV_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "format/bucket_check.h"
#include "inspect/inspect_form.h"
#include "inspect/inspect_summary.h"

namespace acesso {

// Appends the escaped text as one CSV text field, a '\'' first where its
// first byte would start a formula or is a '\''. show_utf8 shows the text
// in UTF-8 (writeDisplayed) first, and then escapes only what is no data
// (appendEscapedData): the cell holds the field's characters, never escapes
// of another character set.
void appendCsvField(std::string* dst, std::string_view text,
                    bool show_utf8 = false);

// The header row, with its line end.
void appendCsvHeading(std::string* dst);

// The row of the slot at index (0 to 2) of bucket (from 1), with its line
// end.
void appendCsvRow(std::string* dst, std::uint64_t bucket, int index,
                  SlotReport const& slot, bool show_utf8 = false);

// CSV as a form: the header row and the rows, nothing after them; one
// bucket alone as the header row and its three rows.
class InspectCsv : public InspectForm {
 public:
  explicit InspectCsv(bool show_utf8 = false) : show_utf8_(show_utf8) {}
  void appendHeading(std::string* dst) override;
  void appendRow(std::string* dst, std::uint64_t bucket, int index,
                 SlotReport const& slot) override;
  void appendSummary(std::string* dst, InspectSummary const& summary) override;
  void appendBucket(std::string* dst, unsigned char const* image,
                    std::uint64_t number, std::uint64_t buckets) override;

 private:
  bool const show_utf8_;
};

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_CSV_H_
