// SPDX-License-Identifier: MIT
#include "record/line_fault.h"

#include <cassert>
#include <cstring>

#include "io/escape.h"
#include "record/extrair_aluno.h"

namespace acesso {

LineFault findLineFault(std::string_view line) {
  assert(line.size() <= kRecordLineLength);
  LineFault fault;
  if (void const* const tab = std::memchr(line.data(), '\t', line.size())) {
    fault.tab =
        static_cast<std::size_t>(static_cast<char const*>(tab) - line.data());
  }
  if (line.size() > kPeriodoColumn) {
    unsigned char const period =
        static_cast<unsigned char>(line[kPeriodoColumn]);
    if (period < '0' || period > '9') fault.period = period;
  }
  return fault;
}

std::string describeLineFault(LineFault const& fault) {
  std::string text;
  if (fault.tab != LineFault::kNoTab) {
    text += "a tab in column ";
    text += std::to_string(fault.tab);
    text += ": the fields are fixed columns of bytes, not separated by tabs";
  }
  if (fault.period >= 0) {
    if (!text.empty()) text += "; ";
    text += "the period column (";
    text += std::to_string(kPeriodoColumn);
    text += ") holds '";
    char const byte = static_cast<char>(fault.period);
    appendEscaped(&text, std::string_view(&byte, 1));
    text += "', not a digit: the period loads as 0";
  }
  return text;
}

std::string describeMoreFaults(std::uint64_t count, std::uint64_t last_named) {
  std::string text = std::to_string(count);
  text += count == 1 ? " more line" : " more lines";
  text += " after line ";
  text += std::to_string(last_named);
  text += count == 1 ? " holds" : " hold";
  text += " a tab or a period that is not a digit";
  return text;
}

}  // namespace acesso
