#include "aluno.h"

#include <cstring>

#include "decimal.h"
#include "nul_search.h"

namespace {

// copiarCampo for a piece shorter than the field, into a field of
// largura + 1 bytes.
std::uint8_t copiarPedaco(char* campo, std::size_t largura,
                          std::string_view valor) {
  std::size_t const n = valor.size();
  void const* nul = n != 0 ? std::memchr(valor.data(), '\0', n) : nullptr;
  std::size_t const texto =
      nul != nullptr ? static_cast<std::size_t>(static_cast<char const*>(nul) -
                                                valor.data())
                     : n;
  if (texto != 0) std::memcpy(campo, valor.data(), texto);
  std::memset(campo + texto, 0, largura + 1 - texto);
  return static_cast<std::uint8_t>(texto);
}

// Copies valor into a field of N + 1 bytes, up to its first NUL and at most
// N bytes, clears the rest of the field and returns the length of the text
// copied.
template <std::size_t N>
std::uint8_t copiarCampo(char (&campo)[N + 1], std::string_view valor) {
  if (valor.size() < N) return copiarPedaco(campo, N, valor);
  // A piece of the full width, the usual case, is searched and copied with a
  // constant size, which the compiler does inline, with no call. The text's
  // end is looked for in valor before the copy: after it the compiler, which
  // cannot tell that the field and valor do not overlap, would read valor
  // again.
  std::size_t const texto = comprimentoAteNul<N>(valor.data());
  std::memcpy(campo, valor.data(), N);
  if (texto == N) {
    campo[N] = '\0';
  } else {
    std::memset(campo + texto, 0, N + 1 - texto);
  }
  return static_cast<std::uint8_t>(texto);
}

// The text at valor up to its terminator, but at most largura bytes. memchr
// behaves as if it read the bytes in order and stopped at the first NUL, so
// a shorter text is never read past its terminator.
std::string_view limitado(char const* valor, std::size_t largura) {
  if (valor == nullptr) return {};
  void const* fim = std::memchr(valor, '\0', largura);
  return {valor, fim != nullptr ? static_cast<std::size_t>(
                                      static_cast<char const*>(fim) - valor)
                                : largura};
}

// Appends the text of a stored field of width N. The field's whole width is
// copied, a constant size that needs no call, and the output moves on by the
// text's length: the bytes copied past it lie in the room that the
// destination has, and the next piece overwrites them.
template <std::size_t N>
char* anexarCampo(char* destino, CampoArmazenado campo) {
  std::memcpy(destino, campo.bytes, N);
  return destino + campo.comprimento;
}

}  // namespace

Aluno::Aluno() : periodo(0) {
  setMatricula(MATRICULA_VAZIA);
  setNome("");
  setEndereco("");
}

Aluno::~Aluno() = default;

void Aluno::setMatricula(char const* valor) {
  setMatricula(limitado(valor, COMPRIMENTO_MAT));
}

void Aluno::setNome(char const* valor) {
  setNome(limitado(valor, COMPRIMENTO_NOME));
}

void Aluno::setEndereco(char const* valor) {
  setEndereco(limitado(valor, COMPRIMENTO_END));
}

void Aluno::setMatricula(std::string_view valor) {
  comprimentoMatricula = copiarCampo<COMPRIMENTO_MAT>(matricula, valor);
}

void Aluno::setNome(std::string_view valor) {
  comprimentoNome = copiarCampo<COMPRIMENTO_NOME>(nome, valor);
}

void Aluno::setEndereco(std::string_view valor) {
  comprimentoEndereco = copiarCampo<COMPRIMENTO_END>(endereco, valor);
}

std::size_t escreverTextoDeCampos(char* destino, CampoArmazenado matricula,
                                  CampoArmazenado nome,
                                  CampoArmazenado endereco,
                                  std::int32_t periodo) {
  static_assert(sizeof MATRICULA_VAZIA == COMPRIMENTO_MAT + 1,
                "the marker fills the field");
  if (matricula.comprimento == COMPRIMENTO_MAT &&
      std::memcmp(matricula.bytes, MATRICULA_VAZIA, COMPRIMENTO_MAT) == 0) {
    return 0;
  }
  char* p = anexarCampo<COMPRIMENTO_MAT>(destino, matricula);
  *p++ = ' ';
  p = anexarCampo<COMPRIMENTO_NOME>(p, nome);
  *p++ = ' ';
  p = anexarCampo<COMPRIMENTO_END>(p, endereco);
  *p++ = ' ';
  p += escreverDecimal(periodo, p);
  return static_cast<std::size_t>(p - destino);
}

std::size_t Aluno::escreverTexto(char* destino) const {
  return escreverTextoDeCampos(destino, {matricula, comprimentoMatricula},
                               {nome, comprimentoNome},
                               {endereco, comprimentoEndereco}, periodo);
}

std::string Aluno::toString() const {
  char texto[TAMANHO_MAX_TEXTO];
  return std::string(texto, escreverTexto(texto));
}
