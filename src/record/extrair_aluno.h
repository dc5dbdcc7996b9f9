// SPDX-License-Identifier: MIT
// extrairAluno: cuts the kept part of one line of the student file into an
// Aluno. The line's fixed columns are those of the table below.
#ifndef ACESSO_RECORD_EXTRAIR_ALUNO_H_
#define ACESSO_RECORD_EXTRAIR_ALUNO_H_

#include <cstddef>
#include <string_view>

#include "record/aluno.h"

namespace acesso {

// Columns of a record line (0-based start, length):
//
//   piece                start  length
//   registration number      0       7
//   name                     7      32
//   address                 39      32
//   period digit            71       1
//
// Characters from column 72 on are no part of the record: the line reader
// leaves them out when it cuts a line to its kept part (keptLine).
constexpr std::size_t kMatriculaColumn = 0;
constexpr std::size_t kNomeColumn = kMatriculaColumn + COMPRIMENTO_MAT;
constexpr std::size_t kEnderecoColumn = kNomeColumn + COMPRIMENTO_NOME;
constexpr std::size_t kPeriodoColumn = kEnderecoColumn + COMPRIMENTO_END;
constexpr std::size_t kRecordLineLength = kPeriodoColumn + 1;

// Fills aluno from line, a line's kept part, which holds at most
// kRecordLineLength bytes. A piece that starts at or past the end of the line
// is empty and one that runs past it is shortened, so any line, however
// short, gives a record. A piece ends at a NUL byte, as a field does. The
// period is the value of the digit in column 71, and 0 when that column holds
// anything else or is missing. Nothing is trimmed or validated.
void extrairAluno(std::string_view line, Aluno& aluno);

}  // namespace acesso

#endif  // ACESSO_RECORD_EXTRAIR_ALUNO_H_
