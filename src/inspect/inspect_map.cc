// SPDX-License-Identifier: MIT
#include "inspect/inspect_map.h"

#include <cstdlib>
#include <cstring>

#include "format/bucket.h"
#include "inspect/inspect_table.h"
#include "i18n/translate.h"
#include "io/text.h"
#include "port/console_platform.h"

namespace acesso {

namespace {

// Draws a file as one character per slot, remembering between calls whether a line is open and
// which colour is set. Index 0 starts a bucket's place, the last index adds the space after it,
// and a line takes its number from the bucket that opens it, so rows must come complete and in
// file order. The summary call adds any partial bucket, closes the line and writes the legend
// before the table's summary.
constexpr std::size_t kNumberColumn = 6;
constexpr std::uint64_t kGroup = 10;
// A group's columns: ten buckets of three characters, each followed by a
// space.
constexpr std::size_t kGroupColumns = kGroup * 4;
// The number's columns and the space after it.
constexpr std::size_t kLeadColumns = kNumberColumn + 1;
constexpr char kPartial = '?';

// The sequence that sets the colour of c, from the terminal's own.
char const* colourOf(char c) {
  // Each sequence begins with 0, which clears what was set before, so the bold of '!' does not
  // carry over into an 'r' after it.
  switch (c) {
    case '#':
      return "\x1b[0;32m";  // green
    case 'r':
      return "\x1b[0;33m";  // yellow
    case '!':
      return "\x1b[0;1;31m";  // bold red
    case kPartial:
      return "\x1b[0;35m";  // magenta
    default:
      return "\x1b[0m";  // the terminal's own
  }
}

}  // namespace

MapLook mapLookFor(OpenFile const& stream) {
  MapLook look;
  if (stream.kind() != FileKind::kTerminal) return look;
  std::size_t const columns = terminalColumns(stream);
  if (columns != 0) look.columns = columns;
  char const* const term = std::getenv("TERM");
  bool const dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  look.colour = std::getenv("NO_COLOR") == nullptr && !dumb &&
                terminalTakesColour(stream);
  return look;
}

std::uint64_t mapBucketsPerLine(std::size_t columns) {
  // A line of g groups takes 7 + 40g columns: the number and a space, then
  // each bucket followed by a space.
  std::size_t const groups = columns >= kLeadColumns + kGroupColumns
                                 ? (columns - kLeadColumns) / kGroupColumns
                                 : 1;
  // 80 columns give (80 - 7) / 40 = 1 group, so 10 buckets; 87 give 2, so 20. Below 47 the fixed
  // single group also keeps the unsigned subtraction from wrapping.
  return kGroup * groups;
}

char mapCharacter(SlotReport const& slot) {
  // Tested before the state, so a fault hides it. Without one, any status other than occupied or
  // released falls to '.'.
  if (slot.faults != 0) return '!';
  switch (slot.status) {
    case SLOT_OCUPADO:
      return '#';
    case SLOT_LIBERADO:
      return 'r';
    default:
      return '.';
  }
}

InspectMap::InspectMap(MapLook const& look)
    : colour_(look.colour), per_line_(mapBucketsPerLine(look.columns)) {}

void InspectMap::appendHeading(std::string*) {}

void InspectMap::appendRow(std::string* dst, std::uint64_t bucket, int index,
                           SlotReport const& slot) {
  if (index == 0) startBucket(dst, bucket);
  appendCharacter(dst, mapCharacter(slot));
  if (index == SLOTS_POR_BUCKET - 1) dst->push_back(' ');
}

void InspectMap::appendSummary(std::string* dst,
                               InspectSummary const& summary) {
  if (summary.tail != 0) {
    // The tail takes the next bucket's place: at ten per line it joins the open line after 11
    // buckets, but opens a new one after 10.
    startBucket(dst, summary.buckets + 1);
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) appendCharacter(dst, kPartial);
    dst->push_back(' ');
  }
  endWithLegend(dst);
  appendTableSummary(dst, summary);
}

void InspectMap::appendBucket(std::string* dst, unsigned char const* image,
                              std::uint64_t number, std::uint64_t) {
  // With no line open, startBucket writes the number wherever the bucket would stand in a line: 7
  // gets its own line though (7 - 1) % 10 is not 0.
  endLine(dst);
  appendRowsOf(dst, image, number);
  endWithLegend(dst);
}

void InspectMap::startBucket(std::string* dst, std::uint64_t bucket) {
  if (line_open_ && (bucket - 1) % per_line_ != 0) return;
  endLine(dst);
  appendNumber(dst, static_cast<std::int64_t>(bucket), kNumberColumn);
  dst->push_back(' ');
  line_open_ = true;
}

void InspectMap::appendCharacter(std::string* dst, char c) {
  if (colour_) {
    // '.' counts as no colour, and a sequence is written only on a change: "##." sets green once,
    // then resets before the '.'.
    char const wanted = c == '.' ? 0 : c;
    if (wanted != colour_of_) {
      dst->append(colourOf(c));
      colour_of_ = wanted;
    }
  }
  dst->push_back(c);
}

void InspectMap::endLine(std::string* dst) {
  if (!line_open_) return;
  if (colour_of_ != 0) dst->append(colourOf('.'));
  colour_of_ = 0;
  dst->push_back('\n');
  line_open_ = false;
}

void InspectMap::endWithLegend(std::string* dst) {
  endLine(dst);
  dst->push_back('\n');
  appendLegend(dst);
}

void InspectMap::appendLegend(std::string* dst) {
  struct Entry {
    char c;
    int count;
    char const* name;
  } const entries[] = {{'#', 1, trNoop("occupied")},
                       {'.', 1, trNoop("empty")},
                       {'r', 1, trNoop("released")},
                       {'!', 1, trNoop("fault")},
                       {kPartial, SLOTS_POR_BUCKET, trNoop("partial bucket")}};
  bool first = true;
  for (Entry const& e : entries) {
    if (!first) dst->append("  ");
    first = false;
    for (int i = 0; i < e.count; ++i) appendCharacter(dst, e.c);
    // endLine cannot do this reset, as the legend never sets line_open_; without it the name would
    // take its sample's colour.
    if (colour_of_ != 0) dst->append(colourOf('.'));
    colour_of_ = 0;
    dst->push_back(' ');
    dst->append(tr(e.name));
  }
  dst->push_back('\n');
}

}  // namespace acesso
