#include "extrair_aluno.h"

namespace {

// The piece of the line at [inicio, inicio + largura), shortened where the
// line ends; empty when the line ends before inicio.
std::string_view peca(std::string_view linha, std::size_t inicio,
                      std::size_t largura) {
  if (inicio >= linha.size()) return {};
  return linha.substr(inicio, largura);
}

// The leading-integer conversion of a one-character piece: the digit's
// value, 0 for anything else (a space, a sign, a letter or nothing).
std::int32_t valorDoDigito(char digito) {
  return (digito >= '0' && digito <= '9') ? digito - '0' : 0;
}

}  // namespace

void extrairAluno(std::string_view linha, Aluno& aluno) {
  // The setters cut each piece at its first NUL, as a C string ends.
  if (linha.size() >= COMPRIMENTO_LINHA) {
    // A line of all the columns, the usual case, holds every piece whole.
    char const* const p = linha.data();
    aluno.setMatricula(std::string_view(p + INICIO_MAT, COMPRIMENTO_MAT));
    aluno.setNome(std::string_view(p + INICIO_NOME, COMPRIMENTO_NOME));
    aluno.setEndereco(std::string_view(p + INICIO_END, COMPRIMENTO_END));
    aluno.setPeriodo(valorDoDigito(p[INICIO_PERIODO]));
    return;
  }
  aluno.setMatricula(peca(linha, INICIO_MAT, COMPRIMENTO_MAT));
  aluno.setNome(peca(linha, INICIO_NOME, COMPRIMENTO_NOME));
  aluno.setEndereco(peca(linha, INICIO_END, COMPRIMENTO_END));
  std::string_view const periodo = peca(linha, INICIO_PERIODO, 1);
  aluno.setPeriodo(valorDoDigito(periodo.empty() ? '\0' : periodo[0]));
}
