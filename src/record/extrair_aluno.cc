// SPDX-License-Identifier: MIT
#include "record/extrair_aluno.h"

#include <cassert>

namespace acesso {

namespace {

// The piece of the line at [start, start + width), shortened where the
// line ends; empty when the line ends before start.
std::string_view piece(std::string_view line, std::size_t start,
                       std::size_t width) {
  if (start >= line.size()) return {};
  return line.substr(start, width);
}

// The leading-integer conversion of a one-character piece: the digit's
// value, 0 for anything else (a space, a sign, a letter or nothing).
std::int32_t digitValue(char digit) {
  return (digit >= '0' && digit <= '9') ? digit - '0' : 0;
}

}  // namespace

void extrairAluno(std::string_view line, Aluno& aluno) {
  assert(line.size() <= kRecordLineLength);
  // The setters cut each piece at its first NUL, as a C string ends.
  if (line.size() == kRecordLineLength) {
    // A line of all the columns, the usual case, holds every piece whole.
    char const* const p = line.data();
    aluno.setMatricula(std::string_view(p + kMatriculaColumn, COMPRIMENTO_MAT));
    aluno.setNome(std::string_view(p + kNomeColumn, COMPRIMENTO_NOME));
    aluno.setEndereco(std::string_view(p + kEnderecoColumn, COMPRIMENTO_END));
    aluno.setPeriodo(digitValue(p[kPeriodoColumn]));
    return;
  }
  aluno.setMatricula(piece(line, kMatriculaColumn, COMPRIMENTO_MAT));
  aluno.setNome(piece(line, kNomeColumn, COMPRIMENTO_NOME));
  aluno.setEndereco(piece(line, kEnderecoColumn, COMPRIMENTO_END));
  std::string_view const periodo = piece(line, kPeriodoColumn, 1);
  aluno.setPeriodo(digitValue(periodo.empty() ? '\0' : periodo[0]));
}

}  // namespace acesso
