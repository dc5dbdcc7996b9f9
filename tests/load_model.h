// SPDX-License-Identifier: MIT
// The model of the load, written straight from the files' description and
// sharing no code with the program: the records of a student file, their
// echo, the data file that holds them and the warnings about the lines with
// a fault and the lines after the records. The model test and the load's test
// check the program against it.
#ifndef ACESSO_TESTS_LOAD_MODEL_H_
#define ACESSO_TESTS_LOAD_MODEL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "line_model.h"

namespace acesso {

struct ModelRecord {
  std::string matricula, nome, endereco;  // without padding
  int periodo = 0;
};

// The records of a student file: a line ends at LF or at the end of the file,
// a CR just before that end is dropped, a NUL ends the line, and the first
// empty line ends the records. Columns 0-6, 7-38, 39-70 and 71.
inline std::vector<ModelRecord> modelRecords(std::string const& file) {
  std::vector<ModelRecord> records;
  std::size_t start = 0;
  while (start < file.size()) {
    std::string const line(modelLine(file, &start));
    if (line.empty()) break;
    auto column = [&line](std::size_t from, std::size_t width) {
      return from < line.size() ? line.substr(from, width) : std::string();
    };
    ModelRecord r;
    r.matricula = column(0, 7);
    r.nome = column(7, 32);
    r.endereco = column(39, 32);
    std::string const digit = column(71, 1);
    r.periodo = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9'
                    ? digit[0] - '0'
                    : 0;
    records.push_back(r);
  }
  return records;
}

inline std::string modelText(ModelRecord const& r) {
  if (r.matricula == "ZZZZZZZ") return "";
  return r.matricula + " " + r.nome + " " + r.endereco + " " +
         std::to_string(r.periodo);
}

// 88 bytes: state, zero header word, the fields NUL-filled, zero alignment,
// periodo little-endian. An empty slot holds state 0 and "ZZZZZZZ".
inline std::string modelSlot(ModelRecord const* r) {
  std::string slot(88, '\0');
  ModelRecord const empty{"ZZZZZZZ", "", "", 0};
  ModelRecord const& x = r != nullptr ? *r : empty;
  slot[0] = static_cast<char>(r != nullptr ? 1 : 0);
  slot.replace(8, x.matricula.size(), x.matricula);
  slot.replace(16, x.nome.size(), x.nome);
  slot.replace(49, x.endereco.size(), x.endereco);
  slot[84] = static_cast<char>(x.periodo);
  return slot;
}

inline std::string modelData(std::vector<ModelRecord> const& records) {
  std::string data;
  for (std::size_t first = 0; first < records.size(); first += 3) {
    data += std::string(4, '\0');
    for (std::size_t i = first; i < first + 3; ++i) {
      data += modelSlot(i < records.size() ? &records[i] : nullptr);
    }
  }
  return data;
}

// The warning about a record line with a fault, when it has one: a tab
// among its first 72 bytes (the column of the first), a byte other than a
// digit in column 71 of a line that reaches it (shown as \xHH unless it is
// printable ASCII), or both.
inline std::string modelFault(std::string const& line) {
  std::string text;
  std::size_t const tab = line.substr(0, 72).find('\t');
  if (tab != std::string::npos) {
    text = "a tab in column " + std::to_string(tab) +
           ": the fields are fixed columns of bytes, not separated by tabs";
  }
  if (line.size() >= 72 && !(line[71] >= '0' && line[71] <= '9')) {
    unsigned char const c = static_cast<unsigned char>(line[71]);
    std::string shown(1, line[71]);
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char const* const hex = "0123456789abcdef";
      shown = std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    if (!text.empty()) text += "; ";
    text += "the period column (71) holds '" + shown +
            "', not a digit: the period loads as 0";
  }
  return text;
}

// The warnings about the student file, name as messages show it: one for
// each of the first ten record lines with a fault, one that counts the
// others, and one about the lines after the empty line that ends the
// records, when non-empty ones follow it.
inline std::string modelStudentWarnings(std::string const& file,
                                        std::string const& name) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) lines.emplace_back(modelLine(file, &start));
  std::size_t empty = 0;
  while (empty < lines.size() && !lines[empty].empty()) ++empty;
  std::string warnings;
  std::size_t faults = 0;
  std::size_t last_named = 0;
  for (std::size_t i = 0; i < empty; ++i) {
    std::string const fault = modelFault(lines[i]);
    if (fault.empty()) continue;
    if (++faults <= 10) {
      warnings += "acesso-direto: " + name + ":" + std::to_string(i + 1) +
                  ": " + fault + "\n";
      last_named = i + 1;
    }
  }
  if (faults > 10) {
    std::size_t const more = faults - 10;
    warnings += "acesso-direto: " + name + ": " + std::to_string(more) +
                (more == 1 ? " more line" : " more lines") + " after line " +
                std::to_string(last_named) + (more == 1 ? " holds" : " hold") +
                " a tab or a period that is not a digit\n";
  }
  std::size_t rest = 0;
  for (std::size_t i = empty + 1; i < lines.size(); ++i) {
    rest += !lines[i].empty();
  }
  if (rest == 0) return warnings;
  return warnings + "acesso-direto: " + name + ":" + std::to_string(empty + 1) +
         ": the records end at this empty line; " + std::to_string(rest) +
         (rest == 1 ? " line after it is not loaded\n"
                    : " lines after it are not loaded\n");
}

}  // namespace acesso

#endif  // ACESSO_TESTS_LOAD_MODEL_H_
