// SPDX-License-Identifier: MIT
// The CSV form of acesso-inspect (RFC 4180): a header row, then one row per
// slot. Text fields are escaped, then quoted when they hold a comma or a
// double quote; an escaped field never holds a line end.
#ifndef ACESSO_INSPECT_INSPECT_CSV_H_
#define ACESSO_INSPECT_INSPECT_CSV_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "format/bucket_check.h"

namespace acesso {

// Appends the escaped text as one CSV field.
void appendCsvField(std::string* dst, std::string_view text);

// The header row, with its line end.
void appendCsvHeading(std::string* dst);

// The row of the slot at index (0 to 2) of bucket (from 1), with its line
// end.
void appendCsvRow(std::string* dst, std::uint64_t bucket, int index,
                  SlotReport const& slot);

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_CSV_H_
