// SPDX-License-Identifier: MIT
#include "record/displayed_text.h"

#include <cstring>
#include <string_view>

#include "io/text.h"

namespace acesso {

std::size_t writeDisplayedFieldsText(char* dst, StoredField matricula,
                                     StoredField nome, StoredField endereco,
                                     std::int32_t periodo) {
  if (matricula.length == COMPRIMENTO_MAT &&
      std::memcmp(matricula.bytes, kEmptyMarker, COMPRIMENTO_MAT) == 0) {
    return 0;
  }
  char* p = writeDisplayed(dst, {matricula.bytes, matricula.length});
  *p++ = ' ';
  p = writeDisplayed(p, {nome.bytes, nome.length});
  *p++ = ' ';
  p = writeDisplayed(p, {endereco.bytes, endereco.length});
  *p++ = ' ';
  p += writeDecimal(p, periodo);
  return static_cast<std::size_t>(p - dst);
}

std::size_t writeDisplayedText(char* dst, Aluno const& aluno) {
  auto const field = [](char const* text) {
    return StoredField{text, std::strlen(text)};
  };
  return writeDisplayedFieldsText(dst, field(aluno.getMatricula()),
                                  field(aluno.getNome()),
                                  field(aluno.getEndereco()),
                                  aluno.getPeriodo());
}

std::size_t writeSourceText(char* dst, Aluno const& aluno,
                            std::string_view wide, ColumnSource const& source) {
  if (std::memcmp(aluno.getMatricula(), kEmptyMarker, sizeof kEmptyMarker) ==
      0) {
    return 0;
  }
  auto const copy = [&wide](char* p, std::size_t from, std::size_t to) {
    std::memcpy(p, wide.data() + from, to - from);
    return p + (to - from);
  };
  char* p = copy(dst, 0, source.nome);
  *p++ = ' ';
  p = copy(p, source.nome, source.endereco);
  *p++ = ' ';
  p = copy(p, source.endereco, source.periodo);
  *p++ = ' ';
  p += writeDecimal(p, aluno.getPeriodo());
  return static_cast<std::size_t>(p - dst);
}

}  // namespace acesso
