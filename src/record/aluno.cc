// SPDX-License-Identifier: MIT
#include "record/aluno.h"

#include <cstring>

#include "io/text.h"
#include "record/nul_search.h"

namespace acesso {

namespace {

// copyField for a piece shorter than the field, into a field of
// width + 1 bytes.
std::uint8_t copyShortPiece(char* field, std::size_t width,
                            std::string_view value) {
  std::size_t const n = value.size();
  void const* nul = n != 0 ? std::memchr(value.data(), '\0', n) : nullptr;
  std::size_t const text =
      nul != nullptr ? static_cast<std::size_t>(static_cast<char const*>(nul) -
                                                value.data())
                     : n;
  if (text != 0) std::memcpy(field, value.data(), text);
  std::memset(field + text, 0, width + 1 - text);
  return static_cast<std::uint8_t>(text);
}

// Copies value into a field of N + 1 bytes, up to its first NUL and at most
// N bytes, clears the rest of the field and returns the length of the text
// copied.
template <std::size_t N>
std::uint8_t copyField(char (&field)[N + 1], std::string_view value) {
  if (value.size() < N) return copyShortPiece(field, N, value);
  // A piece of the full width, the usual case, is searched and copied with a
  // constant size, which the compiler does inline, with no call. The text's
  // end is looked for in value before the copy: after it the compiler, which
  // cannot tell that the field and value do not overlap, would read value
  // again.
  std::size_t const text = lengthToNul<N>(value.data());
  std::memcpy(field, value.data(), N);
  if (text == N) {
    field[N] = '\0';
  } else {
    std::memset(field + text, 0, N + 1 - text);
  }
  return static_cast<std::uint8_t>(text);
}

// The text at value up to its terminator, but at most width bytes. memchr
// behaves as if it read the bytes in order and stopped at the first NUL, so
// a shorter text is never read past its terminator.
std::string_view boundedText(char const* value, std::size_t width) {
  if (value == nullptr) return {};
  void const* end = std::memchr(value, '\0', width);
  return {value, end != nullptr ? static_cast<std::size_t>(
                                      static_cast<char const*>(end) - value)
                                : width};
}

// Appends the text of a stored field of width N. The field's whole width is
// copied, a constant size that needs no call, and the output moves on by the
// text's length: the bytes copied past it lie in the room that the
// destination has, and the next piece overwrites them.
template <std::size_t N>
char* appendField(char* dst, StoredField field) {
  std::memcpy(dst, field.bytes, N);
  return dst + field.length;
}

}  // namespace

Aluno::Aluno() : periodo(0) {
  setMatricula(kEmptyMarker);
  setNome("");
  setEndereco("");
}

Aluno::~Aluno() = default;

void Aluno::setMatricula(char const* value) {
  setMatricula(boundedText(value, COMPRIMENTO_MAT));
}

void Aluno::setNome(char const* value) {
  setNome(boundedText(value, COMPRIMENTO_NOME));
}

void Aluno::setEndereco(char const* value) {
  setEndereco(boundedText(value, COMPRIMENTO_END));
}

void Aluno::setMatricula(std::string_view value) {
  matricula_length_ = copyField<COMPRIMENTO_MAT>(matricula, value);
}

void Aluno::setNome(std::string_view value) {
  nome_length_ = copyField<COMPRIMENTO_NOME>(nome, value);
}

void Aluno::setEndereco(std::string_view value) {
  endereco_length_ = copyField<COMPRIMENTO_END>(endereco, value);
}

std::size_t writeFieldsText(char* dst, StoredField matricula, StoredField nome,
                            StoredField endereco, std::int32_t periodo) {
  static_assert(sizeof kEmptyMarker == COMPRIMENTO_MAT + 1,
                "the marker fills the field");
  if (matricula.length == COMPRIMENTO_MAT &&
      std::memcmp(matricula.bytes, kEmptyMarker, COMPRIMENTO_MAT) == 0) {
    return 0;
  }
  char* p = appendField<COMPRIMENTO_MAT>(dst, matricula);
  *p++ = ' ';
  p = appendField<COMPRIMENTO_NOME>(p, nome);
  *p++ = ' ';
  p = appendField<COMPRIMENTO_END>(p, endereco);
  *p++ = ' ';
  p += writeDecimal(p, periodo);
  return static_cast<std::size_t>(p - dst);
}

std::size_t Aluno::writeText(char* dst) const {
  return writeFieldsText(dst, {matricula, matricula_length_},
                         {nome, nome_length_}, {endereco, endereco_length_},
                         periodo);
}

std::string Aluno::toString() const {
  char text[kMaxTextLength];
  return std::string(text, writeText(text));
}

}  // namespace acesso
