// SPDX-License-Identifier: MIT
#include "edit/given_records.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "i18n/translate.h"
#include "io/file_names.h"
#include "io/input_file.h"
#include "load/line_reader.h"
#include "port/console_platform.h"
#include "record/character_line.h"
#include "record/extrair_aluno.h"
#include "record/line_fault.h"

namespace acesso {

namespace {

// Cuts line (its bytes as given, or its kept part to kMaxColumnBytes) into
// a record where it was given, reading its text as encoding says and
// warning of its faults; false after refusing a line without a
// registration number.
bool takeLine(Console& console, std::string_view line, Encoding encoding,
              std::string const& source, std::uint64_t number,
              std::vector<GivenRecord>* records) {
  std::string_view kept = keptLine(line.data(), line.size());
  LineFault fault;
  char columns[kRecordLineLength];
  if (encoding != Encoding::kBytes && holdsHighByte(kept)) {
    std::string_view const wide =
        keptLine(line.data(), line.size(), true, kMaxColumnBytes);
    kept = readRecordColumns(wide, encoding, columns, &fault);
  }
  findLineFault(kept, false, &fault);
  if (fault.any()) {
    console.warn(source.c_str(), number,
                 describeLineFault(fault, {}, console.showsUtf8()));
  }
  GivenRecord record;
  extrairAluno(kept, record.aluno);
  std::string const matricula = matriculaOf(record.aluno);
  if (matricula.empty() || matricula == kEmptyMarker) {
    console.warn(source.c_str(), number,
                 tr("this line holds no registration number to store"));
    return false;
  }
  record.source = source;
  record.line = number;
  records->push_back(record);
  return true;
}

// The records of standard input's lines, up to its first empty line. The
// non-empty lines after it are counted and warned about once, as the load
// warns; at a terminal the empty line ends the input, and nothing after it
// is waited for.
bool readStandardInput(Console& console, Encoding encoding,
                       std::size_t max_records,
                       std::vector<GivenRecord>* records) {
  InputFile input;
  if (!input.open(kStandardInput, InputFile::ByteOrderMark::kSkipped).ok()) {
    console.report(input.status());
    return false;
  }
  return readRecordLines(console, input, InputFile::messageName(kStandardInput),
                         encoding, max_records, records);
}

// False after saying so when records holds max_records already: the line
// at number is one too many.
bool roomFor(Console& console, std::string const& source, std::uint64_t number,
             std::size_t max_records,
             std::vector<GivenRecord> const& records) {
  if (records.size() < max_records) return true;
  console.warn(
      source.c_str(), number,
      fill(tr("one call adds at most %1$s records, and nothing is changed; "
              "add the rest in further calls, or load the whole class with "
              "acesso-direto"),
           {std::to_string(max_records)}));
  return false;
}

}  // namespace

bool readRecordLines(Console& console, InputFile& input,
                     std::string const& source, Encoding encoding,
                     std::size_t max_records,
                     std::vector<GivenRecord>* records) {
  LineReader reader(input);
  std::string_view line;
  std::uint64_t number = 0;
  bool fine = true;
  bool ended = false;
  while (reader.next(&line)) {
    ++number;
    if (line.empty()) {
      ended = true;
      break;
    }
    if (!roomFor(console, source, number, max_records, *records)) return false;
    fine = takeLine(console, line, encoding, source, number, records) && fine;
  }
  std::uint64_t const empty_line = number;
  std::uint64_t after = 0;
  if (ended && !input.interactive()) {
    while (reader.next(&line)) after += line.empty() ? 0u : 1u;
  }
  if (!input.status().ok()) {
    console.report(input.status());
    return false;
  }
  if (after > 0) {
    console.warn(source.c_str(), empty_line,
                 fill(trn("the records end at this empty line; %1$s line "
                                "after it is not stored",
                                "the records end at this empty line; %1$s lines "
                                "after it are not stored",
                                static_cast<unsigned long>(after)),
                            {std::to_string(after)}));
  }
  return fine;
}

std::string matriculaOf(Aluno const& aluno) {
  return std::string(aluno.getMatricula(),
                     strnlen(aluno.getMatricula(), COMPRIMENTO_MAT));
}

bool readGivenRecords(Console& console, std::vector<std::string> const& lines,
                      Encoding encoding, std::vector<GivenRecord>* records,
                      std::size_t max_records) {
  if (lines.size() == 1 && lines[0] == kStandardInput) {
    return readStandardInput(console, encoding, max_records, records);
  }
  bool fine = true;
  std::string const source = tr("argument");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!roomFor(console, source, k + 1, max_records, *records)) return false;
    fine =
        takeLine(console, lines[k], encoding, source, k + 1, records) && fine;
  }
  return fine;
}

}  // namespace acesso
