// SPDX-License-Identifier: MIT
#include "edit/given_records.h"

#include <cstring>
#include <string_view>

#include "i18n/translate.h"
#include "io/file_names.h"
#include "io/input_file.h"
#include "load/line_reader.h"
#include "record/extrair_aluno.h"
#include "record/line_fault.h"

namespace acesso {

namespace {

// Cuts line into a record where it was given, warning of its faults; false
// after refusing a line without a registration number.
bool takeLine(Console& console, std::string_view line,
              std::string const& source, std::uint64_t number,
              std::vector<GivenRecord>* records) {
  std::string_view const kept = keptLine(line.data(), line.size());
  if (LineFault const fault = findLineFault(kept); fault.any()) {
    console.warn(source.c_str(), number, describeLineFault(fault));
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

}  // namespace

std::string matriculaOf(Aluno const& aluno) {
  return std::string(aluno.getMatricula(),
                     strnlen(aluno.getMatricula(), COMPRIMENTO_MAT));
}

bool readGivenRecords(Console& console, std::vector<std::string> const& lines,
                      std::vector<GivenRecord>* records) {
  bool fine = true;
  if (lines.size() == 1 && lines[0] == kStandardInput) {
    InputFile input;
    if (!input.open(kStandardInput, InputFile::ByteOrderMark::kSkipped).ok()) {
      console.report(input.status());
      return false;
    }
    std::string const source = InputFile::messageName(kStandardInput);
    LineReader reader(input);
    std::string_view line;
    for (std::uint64_t number = 1; reader.next(&line) && !line.empty();
         ++number) {
      fine = takeLine(console, line, source, number, records) && fine;
    }
    if (!input.status().ok()) {
      console.report(input.status());
      return false;
    }
    return fine;
  }
  std::string const source = tr("argument");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    fine = takeLine(console, lines[k], source, k + 1, records) && fine;
  }
  return fine;
}

}  // namespace acesso
