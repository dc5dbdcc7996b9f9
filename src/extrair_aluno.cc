#include "extrair_aluno.h"

#include <algorithm>
#include <cstring>

namespace {

// A piece of the line as a NUL-terminated text, in a buffer of the widest
// field's size.
class Peca {
 public:
  Peca(std::string_view linha, std::size_t inicio, std::size_t largura) {
    std::size_t n = 0;
    if (inicio < linha.size()) n = std::min(largura, linha.size() - inicio);
    std::memcpy(texto_, linha.data() + inicio, n);
    texto_[n] = '\0';
  }
  char const* c_str() const { return texto_; }

 private:
  char texto_[COMPRIMENTO_NOME + 1];
};

static_assert(COMPRIMENTO_MAT <= COMPRIMENTO_NOME &&
                  COMPRIMENTO_END <= COMPRIMENTO_NOME,
              "Peca holds the widest field");

}  // namespace

void extrairAluno(std::string_view linha, Aluno& aluno) {
  Peca const matricula(linha, INICIO_MAT, COMPRIMENTO_MAT);
  Peca const nome(linha, INICIO_NOME, COMPRIMENTO_NOME);
  Peca const endereco(linha, INICIO_END, COMPRIMENTO_END);
  Peca const periodo(linha, INICIO_PERIODO, 1);

  aluno.setMatricula(matricula.c_str());
  aluno.setNome(nome.c_str());
  aluno.setEndereco(endereco.c_str());

  // The leading-integer conversion of a one-character piece: the digit's
  // value, 0 for anything else (a space, a sign, a letter or nothing).
  char const digito = periodo.c_str()[0];
  std::int32_t const valor =
      (digito >= '0' && digito <= '9') ? digito - '0' : 0;
  aluno.setPeriodo(valor);
}
