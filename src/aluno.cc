#include "aluno.h"

#include <cstring>

#include "decimal.h"

namespace {

void copiarCampo(char* campo, std::size_t largura, char const* valor) {
  std::size_t n = 0;
  if (valor != nullptr) {
    // memchr behaves as if it read the bytes in order and stopped at the
    // first NUL, so a shorter text is never read past its terminator; and
    // it compares many bytes at a time.
    void const* fim = std::memchr(valor, '\0', largura);
    n = fim != nullptr
            ? static_cast<std::size_t>(static_cast<char const*>(fim) - valor)
            : largura;
    std::memcpy(campo, valor, n);
  }
  std::memset(campo + n, 0, largura + 1 - n);
}

char* anexar(char* destino, char const* texto) {
  std::size_t n = std::strlen(texto);
  std::memcpy(destino, texto, n);
  return destino + n;
}

}  // namespace

Aluno::Aluno() : periodo(0) {
  setMatricula(MATRICULA_VAZIA);
  setNome("");
  setEndereco("");
}

Aluno::~Aluno() = default;

void Aluno::setMatricula(char const* valor) {
  copiarCampo(matricula, COMPRIMENTO_MAT, valor);
}

void Aluno::setNome(char const* valor) {
  copiarCampo(nome, COMPRIMENTO_NOME, valor);
}

void Aluno::setEndereco(char const* valor) {
  copiarCampo(endereco, COMPRIMENTO_END, valor);
}

std::size_t Aluno::escreverTexto(char* destino) const {
  if (std::strcmp(matricula, MATRICULA_VAZIA) == 0) return 0;
  char* p = anexar(destino, matricula);
  *p++ = ' ';
  p = anexar(p, nome);
  *p++ = ' ';
  p = anexar(p, endereco);
  *p++ = ' ';
  p += escreverDecimal(periodo, p);
  return static_cast<std::size_t>(p - destino);
}

std::string Aluno::toString() const {
  char texto[TAMANHO_MAX_TEXTO];
  return std::string(texto, escreverTexto(texto));
}
