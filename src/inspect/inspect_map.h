// SPDX-License-Identifier: MIT
// The map form of acesso-inspect: the file as a picture, one character per
// slot in file order, a line for each run of buckets that fits the width,
// then a legend and the table's summary.
//
//       1 ### ### ##. r#! ### ### ### ### ### ###
//      11 ### ???
//
// '#' occupied, '.' empty, 'r' released, '!' a slot with a fault, whatever
// its state; "???" the partial bucket of the tail. Each line starts with
// the number of its first bucket, right-aligned in six columns (a larger
// number widens its line), then a space and its buckets, each followed by
// a space.
// A line holds as many whole groups of ten buckets as fit the width, at
// least one. In colour, each character is set off by ECMA-48 colour
// sequences, and no line ends in a colour.
#ifndef ACESSO_INSPECT_INSPECT_MAP_H_
#define ACESSO_INSPECT_INSPECT_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/bucket_check.h"
#include "inspect/inspect_form.h"
#include "inspect/inspect_summary.h"
#include "port/file_system.h"

namespace acesso {

// How the map is drawn: the columns that a line may take, and whether its
// characters are coloured.
struct MapLook {
  static constexpr std::size_t kDefaultColumns = 80;
  std::size_t columns = kDefaultColumns;
  bool colour = false;
};

// The look of a map written to stream: where stream is a terminal, its
// width (80 when it gives none) and colour, unless the environment sets
// NO_COLOR (to anything, even empty) or TERM is "dumb"; into a file or a
// pipe, 80 columns and no colour.
MapLook mapLookFor(OpenFile const& stream);

// The buckets that one line of a map of `columns` columns holds: a multiple
// of ten, at least ten.
std::uint64_t mapBucketsPerLine(std::size_t columns);

// The character of a slot on the map.
char mapCharacter(SlotReport const& slot);

class InspectMap : public InspectForm {
 public:
  explicit InspectMap(MapLook const& look);

  // Nothing: the map has no heading.
  void appendHeading(std::string* dst) override;
  // Every slot of the file must come, in file order.
  void appendRow(std::string* dst, std::uint64_t bucket, int index,
                 SlotReport const& slot) override;
  // The partial bucket, if any, the end of the last line, then an empty
  // line, the legend and the table's summary.
  void appendSummary(std::string* dst, InspectSummary const& summary) override;
  // The bucket's own line, then an empty line and the legend.
  void appendBucket(std::string* dst, unsigned char const* image,
                    std::uint64_t number, std::uint64_t buckets) override;

 private:
  // Starts bucket's place: a new line with its number, or the space after
  // the bucket before it.
  void startBucket(std::string* dst, std::uint64_t bucket);
  // Appends c, in its colour when coloured.
  void appendCharacter(std::string* dst, char c);
  // Ends the open line, if any, back in the terminal's own colour.
  void endLine(std::string* dst);
  void appendLegend(std::string* dst);
  // Ends the open line, then an empty line and the legend.
  void endWithLegend(std::string* dst);

  bool const colour_;
  std::uint64_t const per_line_;
  bool line_open_ = false;
  char colour_of_ = 0;  // the character whose colour is set; 0 for none
};

}  // namespace acesso

#endif  // ACESSO_INSPECT_INSPECT_MAP_H_
