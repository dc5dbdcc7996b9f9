// SPDX-License-Identifier: MIT
// The field view of one bucket image: a heading, then one line for each of
// its 22 fields in file order (the reserved word, then each slot's seven
// fields) with the field's absolute offset, its size, its name, its bytes in
// hex (in groups of four) and its value. A field that holds a fault or
// ignored bytes ends its line with "  fault: <name>" or "  ignored: <name>".
#ifndef ACESSO_INSPECT_BUCKET_VIEW_H_
#define ACESSO_INSPECT_BUCKET_VIEW_H_

#include <cstdint>
#include <string>

namespace acesso {

// Appends the view of image, which is bucket `number` (from 1) of a file of
// `buckets` whole buckets; show_utf8 shows the text fields in UTF-8
// (writeDisplayed) before they are escaped.
void appendBucketView(std::string* dst, unsigned char const* image,
                      std::uint64_t number, std::uint64_t buckets,
                      bool show_utf8 = false);

}  // namespace acesso

#endif  // ACESSO_INSPECT_BUCKET_VIEW_H_
