// SPDX-License-Identifier: MIT
// Fuzz target: any bytes, as many as a line's kept part holds, as the kept
// part of a line of the student file, cut into a record by extrairAluno;
// every byte of the fields and the text form are checked against the
// columns of the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "record/aluno.h"
#include "record/extrair_aluno.h"

namespace acesso {

namespace {

// What a field must hold: the line from its column, at most its width, up to
// the first NUL.
std::string_view piece(std::string_view line, std::size_t start,
                       std::size_t width) {
  if (start >= line.size()) return {};
  std::string_view const p = line.substr(start, width);
  return p.substr(0, p.find('\0'));
}

// The field holds its text and then NUL bytes to its end, terminator
// included, so that nothing of an earlier line is left in it.
bool heldExactly(char const* field, std::size_t width, std::string_view text) {
  if (std::string_view(field, text.size()) != text) return false;
  for (std::size_t i = text.size(); i <= width; ++i) {
    if (field[i] != '\0') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string_view const line(
      reinterpret_cast<char const*>(data),
      size < kRecordLineLength ? size : kRecordLineLength);
  // One record for every input, so that a field left over from an earlier
  // line shows up as a difference.
  static Aluno aluno;
  extrairAluno(line, aluno);

  std::string_view const matricula = piece(line, 0, COMPRIMENTO_MAT);
  std::string_view const nome = piece(line, 7, COMPRIMENTO_NOME);
  std::string_view const endereco = piece(line, 39, COMPRIMENTO_END);
  std::string_view const digit = piece(line, 71, 1);
  int const periodo = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9'
                          ? digit[0] - '0'
                          : 0;
  check(heldExactly(aluno.getMatricula(), COMPRIMENTO_MAT, matricula),
        "matricula");
  check(heldExactly(aluno.getNome(), COMPRIMENTO_NOME, nome), "nome");
  check(heldExactly(aluno.getEndereco(), COMPRIMENTO_END, endereco),
        "endereco");
  check(aluno.getPeriodo() == periodo, "periodo");

  std::string const text = aluno.toString();
  std::string expected;
  if (matricula != "ZZZZZZZ") {
    expected = std::string(matricula) + " " + std::string(nome) + " " +
               std::string(endereco) + " " + std::to_string(periodo);
  }
  check(text == expected, "toString");
  check(text.size() <= kMaxTextLength, "text form too long");
  return 0;
}

}  // namespace acesso
