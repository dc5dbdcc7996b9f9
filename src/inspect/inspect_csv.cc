// SPDX-License-Identifier: MIT
#include "inspect/inspect_csv.h"

#include "format/bucket_format.h"
#include "io/escape.h"
#include "io/text_encoding.h"

namespace acesso {

namespace {

// Whether text gets a '\'' first: its first byte is one with which a
// spreadsheet reads a cell as a formula (or, for TAB and CR, skips it and
// reads what follows so), or a '\'' itself, so that dropping one leading
// '\'' always gives the cell back.
bool needsGuard(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
      return true;
    default:
      return false;
  }
}

// Line ends need no test, since the text is escaped on its way out and none is left in the field.
bool needsQuotes(std::string_view text) {
  for (char c : text) {
    if (c == ',' || c == '"') return true;
  }
  return false;
}

}  // namespace

void appendCsvField(std::string* dst, std::string_view text, bool show_utf8) {
  std::string shown;
  if (show_utf8) {
    appendDisplayed(&shown, text);
    text = shown;
  }
  void (*const appendEscaped)(std::string*, std::string_view) =
      show_utf8 ? appendEscapedData : acesso::appendEscaped;
  // Escaping adds neither commas nor quotes, so the bytes tell whether the
  // field needs quotes.
  bool const quoted = needsQuotes(text);
  if (quoted) dst->push_back('"');
  if (needsGuard(text)) dst->push_back('\'');
  if (!quoted) {
    appendEscaped(dst, text);
    return;
  }
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    appendEscaped(dst, text.substr(0, quote + 1));
    dst->push_back('"');
    text.remove_prefix(quote + 1);
  }
  appendEscaped(dst, text);
  dst->push_back('"');
}

void appendCsvHeading(std::string* dst) {
  dst->append(
      "bucket,slot,offset,state,matricula,nome,endereco,periodo,faults,"
      "ignored\n");
}

void appendCsvRow(std::string* dst, std::uint64_t bucket, int index,
                  SlotReport const& slot, bool show_utf8) {
  std::uint64_t const offset =
      offsetBucket(static_cast<std::int64_t>(bucket)) + offsetSlot(index);
  dst->append(std::to_string(bucket));
  dst->push_back(',');
  dst->append(std::to_string(index + 1));
  dst->push_back(',');
  dst->append(std::to_string(offset));
  dst->push_back(',');
  dst->append(std::to_string(slot.status));
  dst->push_back(',');
  appendCsvField(dst, slot.matricula, show_utf8);
  dst->push_back(',');
  appendCsvField(dst, slot.nome, show_utf8);
  dst->push_back(',');
  appendCsvField(dst, slot.endereco, show_utf8);
  dst->push_back(',');
  dst->append(std::to_string(slot.periodo));
  dst->push_back(',');
  appendFaultNames(dst, slot.faults);
  dst->push_back(',');
  appendIgnoredNames(dst, slot.ignored);
  dst->push_back('\n');
}

void InspectCsv::appendHeading(std::string* dst) { appendCsvHeading(dst); }

void InspectCsv::appendRow(std::string* dst, std::uint64_t bucket, int index,
                           SlotReport const& slot) {
  appendCsvRow(dst, bucket, index, slot, show_utf8_);
}

void InspectCsv::appendSummary(std::string*, InspectSummary const&) {}

void InspectCsv::appendBucket(std::string* dst, unsigned char const* image,
                              std::uint64_t number, std::uint64_t) {
  appendCsvHeading(dst);
  appendRowsOf(dst, image, number);
}

}  // namespace acesso
