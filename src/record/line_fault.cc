// SPDX-License-Identifier: MIT
#include "record/line_fault.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

#include "i18n/translate.h"
#include "io/escape.h"
#include "io/text_encoding.h"
#include "record/extrair_aluno.h"

namespace acesso {

namespace {

// Finds what a record line holds that its fixed columns cannot take, and words it as one warning.
// findLineFault looks at the bytes and sets only the column faults; the text faults (unheld,
// unheld_more, cut_field, not_utf8) must already be in the same LineFault when describeLineFault
// reads it. The parts come in a fixed order, headings first and text faults last, whichever was
// found first.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An empty part adds no separator, so a caller may pass a description that found nothing to say.
void join(std::string* text, std::string const& part) {
  if (part.empty()) return;
  if (!text->empty()) *text += "; ";
  *text += part;
}

// The heading's advice names the file as a shell command takes it: a name
// that needs no quotes as it is, any other in single quotes.
std::string shellWord(std::string_view name) {
  // An empty name counts as not plain and becomes '', which keeps its place as an argument.
  bool plain = !name.empty();
  for (char const c : name) {
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                      std::strchr("./_-+,:@%", c) != nullptr);
  }
  std::string word;
  if (plain) {
    appendEscapedName(&word, name);
    return word;
  }
  std::string quoted = "'";
  for (char const c : name) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
      // and opens them again: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  appendEscaped(&word, quoted);
  return word;
}

std::string describeText(LineFault const& fault) {
  std::string text;
  if (fault.not_utf8) {
    join(&text, tr("the line is not UTF-8 text: it loads by bytes, as "
                   "Windows-1252 text"));
  }
  if (fault.unheld != 0) {
    std::string const code = codePointName(fault.unheld);
    std::string const more = std::to_string(fault.unheld_more);
    // unheld_more leaves out the named character: three unheld characters give 2 here, and a
    // single one gives 0, which takes the sentence without a count.
    join(&text,
         fault.unheld_more == 0
             ? fill(tr("the character %1$s has no place in the data "
                             "file's Windows-1252 text: it is stored as '?'"),
                          {code})
             : fill(trn("the character %1$s and %2$s more have no place "
                              "in the data file's Windows-1252 text: each is "
                              "stored as '?'",
                              "the character %1$s and %2$s more have no place "
                              "in the data file's Windows-1252 text: each is "
                              "stored as '?'",
                              static_cast<unsigned long>(fault.unheld_more)),
                          {code, more}));
  }
  if (fault.cut_field >= 0) {
    // Indexed by cut_field, 0 to 2, with no bounds check. The texts are only marked here and are
    // translated when one is used.
    static char const* const kCuts[] = {
        trNoop("the registration number ends in the middle of a UTF-8 "
               "character, whose other bytes begin the name"),
        trNoop("the name ends in the middle of a UTF-8 character, whose "
               "other bytes begin the address"),
        trNoop("the address ends in the middle of a UTF-8 character, whose "
               "other bytes are in the period column"),
    };
    join(&text, tr(kCuts[fault.cut_field]));
  }
  return text;
}

std::string describePeriod(LineFault const& fault, bool show_utf8) {
  // Needs a period of 0 or more: the -1 that means no fault would turn into the byte 0xFF.
  char const byte = static_cast<char>(fault.period);
  std::string shown;
  std::string escaped;
  if (show_utf8) {
    appendDisplayed(&shown, std::string_view(&byte, 1));
  } else {
    shown.assign(1, byte);
  }
  appendEscaped(&escaped, shown);
  return fill(tr("the period column (%1$s) holds '%2$s', not a digit: "
                       "the period loads as 0"),
                    {std::to_string(kPeriodoColumn), escaped});
}

}  // namespace

// Sets what it finds and clears nothing, so a reused fault keeps its old values.
void findLineFault(std::string_view line, bool first, LineFault* fault) {
  assert(line.size() <= kRecordLineLength);
  if (void const* const tab = std::memchr(line.data(), '\t', line.size())) {
    fault->tab =
        static_cast<std::size_t>(static_cast<char const*>(tab) - line.data());
  }
  // With the period in column 71, a line of 72 bytes has a period to test, one of 71 stops just
  // before it, one of 1 to 70 is short, and an empty one has no fault.
  if (line.size() > kPeriodoColumn) {
    // Unsigned, so that a byte such as 0xE9 is kept as 233 and not as a negative number, which
    // would read as no fault.
    unsigned char const period =
        static_cast<unsigned char>(line[kPeriodoColumn]);
    if (period < '0' || period > '9') fault->period = period;
  } else if (line.size() == kPeriodoColumn) {
    fault->period_in_address = isDigit(line.back());
  } else if (!line.empty()) {
    fault->short_length = line.size();
  }
  // Comes after the length tests because it uses period_in_address: a digit one column early still
  // marks a record.
  if (first && !line.empty()) {
    std::string_view const matricula = line.substr(0, COMPRIMENTO_MAT);
    bool const digits = std::any_of(matricula.begin(), matricula.end(),
                                    isDigit) ||
                        (line.size() > kPeriodoColumn &&
                         isDigit(line[kPeriodoColumn])) ||
                        fault->period_in_address;
    fault->heading = !digits;
  }
}

std::string describeLineFault(LineFault const& fault,
                              std::string_view students, bool show_utf8) {
  std::string text;
  if (fault.heading) {
    std::string const word = shellWord(students);
    text = fill(tr("this line looks like column headings, not a "
                         "record: it loads as one; to leave it out, run "
                         "'tail -n +2 %1$s | acesso-direto --students -'"),
                      {word});
  }
  if (fault.tab != LineFault::kNoTab) {
    join(&text, fill(tr("a tab in column %1$s: the fields are fixed "
                              "columns of characters, not separated by "
                              "tabs"),
                           {std::to_string(fault.tab)}));
  }
  // Column headings normally have no digit there, so the heading's advice stands for this fault
  // too.
  if (fault.period >= 0 && !fault.heading) {
    join(&text, describePeriod(fault, show_utf8));
  }
  if (fault.period_in_address) {
    // The "nd" in the text fits only a kRecordLineLength of 72.
    join(&text, fill(tr("the period is the %1$snd character; this line "
                              "ends with the digit in the address's last "
                              "column: the period loads as 0"),
                           {std::to_string(kRecordLineLength)}));
  }
  if (fault.short_length != LineFault::kNotShort) {
    std::string const n = std::to_string(fault.short_length);
    // One number serves as count and column: 39 characters fill columns 0 to 38, so column 39 is
    // the first empty one.
    join(&text, fill(trn("only %1$s character: the fields from column "
                               "%1$s on load empty",
                               "only %1$s characters: the fields from column "
                               "%1$s on load empty",
                               static_cast<unsigned long>(fault.short_length)),
                           {n}));
  }
  join(&text, describeText(fault));
  return text;
}

std::string describeMoreFaults(std::uint64_t count, std::uint64_t last_named) {
  // The cast count only picks the singular or plural form; the number shown is made from the full
  // 64-bit value.
  return fill(trn("%1$s more line after line %2$s has a fault of its "
                        "columns or its text",
                        "%1$s more lines after line %2$s have faults of their "
                        "columns or their text",
                        static_cast<unsigned long>(count)),
                    {std::to_string(count), std::to_string(last_named)});
}

}  // namespace acesso
