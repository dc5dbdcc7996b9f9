// SPDX-License-Identifier: MIT
#include "inspect/inspect_table.h"

#include "format/bucket_format.h"
#include "inspect/bucket_view.h"
#include <algorithm>
#include <cstdlib>

#include "i18n/translate.h"
#include "io/escape.h"
#include "io/text.h"
#include "io/text_encoding.h"
#include "record/aluno.h"

namespace acesso {

namespace {

// Lays slots out as rows of aligned columns and turns an InspectSummary into the closing lines.
// The heading and the rows append the same columns in the same order, with the widths that
// InspectTable works out once and passes to both, so a change to one needs its match in the other.
// Text passes through appendCell, which measures it in escaped terminal columns rather than bytes
// before it cuts and pads. One bucket shown alone bypasses this layout and goes to
// appendBucketView.
constexpr std::size_t kBucketColumn = 6;
constexpr std::size_t kSlotColumn = 4;
constexpr std::size_t kOffsetColumn = 9;
constexpr std::size_t kStateColumn = 8;
constexpr std::size_t kPeriodoColumn = 7;

// The terminal columns that a character of text takes once escaped: four
// for each byte of an escaped one, one for any other.
std::size_t columnsOf(EscapeUnit unit) {
  return unit.escaped ? 4 * unit.length : 1;
}

// The length of the longest prefix of text that takes at most width columns
// once escaped and ends where a character ends; its columns go to *columns.
std::size_t fittingPrefix(std::string_view text, std::size_t width,
                          std::size_t* columns) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    EscapeUnit const unit = firstEscapeUnit(text.substr(i));
    std::size_t const c = columnsOf(unit);
    // Stops at the first unit that does not fit, even if a narrower one follows. Two escaped bytes
    // in a width of 5 use 4 columns, the second would need 8, so the result is 1 byte and 4
    // columns.
    if (used + c > width) break;
    used += c;
    i += unit.length;
  }
  *columns = used;
  return i;
}

void appendState(std::string* dst, std::int32_t status) {
  // A status without a name is shown as its number, so an unexpected value stays readable in the
  // row.
  char const* const name = stateName(status);
  if (name != nullptr) {
    appendLeft(dst, tr(name), kStateColumn);
  } else {
    appendLeft(dst, std::to_string(status), kStateColumn);
  }
}

}  // namespace

void appendCell(std::string* dst, std::string_view text, std::size_t width,
                bool show_utf8) {
  // text and then shown become views into this string, so it has to live until the last append.
  std::string converted;
  if (show_utf8) {
    appendDisplayed(&converted, text);
    text = converted;
  }
  std::string_view shown = text;
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  std::size_t columns = 0;
  std::size_t fit = fittingPrefix(shown, width, &columns);
  if (fit < shown.size()) {
    // Measured again with one column less to make room for the mark. Text that fills the width
    // exactly passes the first measure and gets no mark. Here width must be at least 1, or the
    // unsigned width - 1 wraps.
    fit = fittingPrefix(shown, width - 1, &columns);
    appendEscaped(dst, shown.substr(0, fit));
    dst->push_back(kCutMark);
    ++columns;
  } else {
    appendEscaped(dst, shown);
  }
  // A cut cell can still need padding, since an escape is never split. In a width of 9, six plain
  // characters and one escaped byte need 10 columns; the cut keeps the six, the mark makes 7, and
  // two spaces follow.
  dst->append(width - columns, ' ');
}

TableWidths tableWidths(std::size_t width) {
  // The 80-column table leaves 2 columns of its width free.
  constexpr std::size_t kNarrowest = 80;
  TableWidths widths;
  // Also keeps the unsigned subtraction below from wrapping; a narrower terminal gets the
  // 80-column widths.
  if (width <= kNarrowest) return widths;
  std::size_t room = width - kNarrowest;
  std::size_t const whole = static_cast<std::size_t>(COMPRIMENTO_NOME);
  // The name takes the larger half of the room, up to its cap, and the address takes from what is
  // left. At width 81 the one extra column goes to the name; at 100 the room of 20 is split 10 and
  // 10 where the cap allows.
  std::size_t const to_nome = std::min(whole - widths.nome, (room + 1) / 2);
  widths.nome += to_nome;
  room -= to_nome;
  std::size_t const to_endereco = std::min(whole - widths.endereco, room);
  widths.endereco += to_endereco;
  room -= to_endereco;
  widths.nome += std::min(whole - widths.nome, room);
  return widths;
}

std::size_t tableWidth(std::size_t terminal_columns, char const* columns) {
  if (terminal_columns > 0) return terminal_columns;
  if (columns != nullptr && *columns != '\0') {
    char* end = nullptr;
    unsigned long const value = std::strtoul(columns, &end, 10);
    // The whole string must be a number, so "80x" is refused. The upper bound also turns away the
    // huge values that strtoul returns on overflow or for a small negative such as "-5".
    if (*end == '\0' && value > 0 && value < 100000) return value;
  }
  return 80;
}

void appendTableHeading(std::string* dst, TableWidths widths) {
  appendLeft(dst, "bucket", kBucketColumn);
  dst->push_back(' ');
  appendRight(dst, "slot", kSlotColumn);
  dst->push_back(' ');
  appendRight(dst, tr("offset"), kOffsetColumn);
  dst->push_back(' ');
  appendLeft(dst, tr("state"), kStateColumn);
  dst->push_back(' ');
  appendLeft(dst, "matricula", kMatriculaWidth);
  dst->push_back(' ');
  appendLeft(dst, "nome", widths.nome);
  dst->push_back(' ');
  appendLeft(dst, "endereco", widths.endereco);
  dst->push_back(' ');
  appendRight(dst, "periodo", kPeriodoColumn);
  dst->push_back('\n');
}

void appendTableRow(std::string* dst, std::uint64_t bucket, int index,
                    SlotReport const& slot, TableWidths widths,
                    bool show_utf8) {
  // The same sum as in the CSV row, so both forms give a slot the same offset. offsetBucket takes
  // the number from 1, offsetSlot the index from 0; only the slot number shown has 1 added.
  std::uint64_t const offset =
      offsetBucket(static_cast<std::int64_t>(bucket)) + offsetSlot(index);
  appendNumber(dst, static_cast<std::int64_t>(bucket), kBucketColumn);
  dst->push_back(' ');
  appendNumber(dst, index + 1, kSlotColumn);
  dst->push_back(' ');
  appendNumber(dst, static_cast<std::int64_t>(offset), kOffsetColumn);
  dst->push_back(' ');
  appendState(dst, slot.status);
  dst->push_back(' ');
  appendCell(dst, slot.matricula, kMatriculaWidth, show_utf8);
  dst->push_back(' ');
  appendCell(dst, slot.nome, widths.nome, show_utf8);
  dst->push_back(' ');
  appendCell(dst, slot.endereco, widths.endereco, show_utf8);
  dst->push_back(' ');
  appendNumber(dst, slot.periodo, kPeriodoColumn);
  // These parts come after the last aligned column, so their length shifts nothing, and a row with
  // neither ends at periodo.
  if (slot.faults != 0) {
    dst->append("  ").append(tr("faults:")).append(" ");
    appendFaultNames(dst, slot.faults);
  }
  if (slot.ignored != 0) {
    dst->append("  ").append(tr("ignored:")).append(" ");
    appendIgnoredNames(dst, slot.ignored);
  }
  dst->push_back('\n');
}

namespace {

// The summary's line of the names counted: none (a msgid) when no slot
// has one, else line (a msgid) with its "%s" filled with
// "<n> slots (<name> <count>, ...)".
void appendNameCounts(std::string* dst, char const* none, char const* line,
                      std::uint64_t slots, std::uint64_t const* counts,
                      int kinds, char const* (*name)(int)) {
  // Leaves early so that the line never shows an empty list in brackets.
  if (slots == 0) {
    dst->append(tr(none));
    return;
  }
  std::string names;
  for (int k = 0; k < kinds; ++k) {
    // Kinds that no slot has are left out. A slot with two kinds is counted under both but once in
    // slots, so one such slot gives "1 slot (a 1, b 1)" for kinds named a and b.
    if (counts[k] == 0) continue;
    if (!names.empty()) names.append(", ");
    names.append(name(k)).append(" ").append(std::to_string(counts[k]));
  }
  // Filled in two steps: the counted phrase first, its singular or plural chosen by slots, then
  // the line around it.
  std::string const counted =
      fill(trn("%s slot (%s)", "%s slots (%s)", slots),
           {std::to_string(slots), names});
  dst->append(fill(tr(line), {counted}));
}

}  // namespace

void appendTableSummary(std::string* dst, InspectSummary const& s) {
  // The last row or the legend has already ended its line, so this gives the empty line before the
  // summary.
  dst->append("\n");
  dst->append(fill(tr("buckets: %s"), {std::to_string(s.buckets)}));
  dst->append("\n");
  dst->append(fill(
      tr("slots: %s (%s occupied, %s empty, %s released, %s in another "
         "state)"),
      {std::to_string(s.empty + s.occupied + s.released + s.other_state),
       std::to_string(s.occupied), std::to_string(s.empty),
       std::to_string(s.released), std::to_string(s.other_state)}));
  dst->append("\n");
  // The array, its number of kinds and the name function belong together: index k must mean the
  // same kind in all three. The texts are only marked here, and appendNameCounts passes the one it
  // uses to tr.
  appendNameCounts(dst, trNoop("faults: none"), trNoop("faults: %s"),
                   s.slots_with_faults, s.faults, kFaultKinds, faultName);
  dst->append("\n");
  appendNameCounts(dst, trNoop("ignored: none"), trNoop("ignored: %s"),
                   s.slots_with_ignored, s.ignored, kIgnoredKinds,
                   ignoredName);
  dst->append("\n");
  if (s.tail == 0) {
    dst->append(tr("tail: none"));
  } else {
    // TRANSLATORS: English says "bytes" for 1 too.
    dst->append(fill(trn("tail: %s bytes past the last whole bucket",
                         "tail: %s bytes past the last whole bucket", s.tail),
                     {std::to_string(s.tail)}));
  }
  dst->push_back('\n');
}

void InspectTable::appendHeading(std::string* dst) {
  appendTableHeading(dst, widths_);
}

void InspectTable::appendRow(std::string* dst, std::uint64_t bucket, int index,
                             SlotReport const& slot) {
  appendTableRow(dst, bucket, index, slot, widths_, show_utf8_);
}

void InspectTable::appendSummary(std::string* dst,
                                 InspectSummary const& summary) {
  appendTableSummary(dst, summary);
}

void InspectTable::appendBucket(std::string* dst, unsigned char const* image,
                                std::uint64_t number, std::uint64_t buckets) {
  appendBucketView(dst, image, number, buckets, show_utf8_);
}

}  // namespace acesso
