// SPDX-License-Identifier: MIT
#include "record/displayed_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace acesso {

namespace {

// A stored field of width N, as a slot holds it: its text, then NULs to
// its width and the NUL after it.
template <std::size_t N>
struct Field {
  explicit Field(std::string const& text) : length(text.size()) {
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, text.data(), text.size());
  }
  StoredField stored() const { return {bytes, length}; }
  char bytes[N + 1];
  std::size_t length;
};

// The record's text form as each field shown on its own (appendDisplayed)
// gives it.
std::string shownOneByOne(std::string const& matricula, std::string const& nome,
                          std::string const& endereco, int periodo) {
  std::string text;
  appendDisplayed(&text, matricula);
  text += ' ';
  appendDisplayed(&text, nome);
  text += ' ';
  appendDisplayed(&text, endereco);
  return text + ' ' + std::to_string(periodo);
}

// The record's fields at once show as each shows on its own, whatever the
// place of their bytes of 0x80 and above: at a word's edge, at the end of a
// field, three bytes of UTF-8 (the euro sign), a field of valid UTF-8, and a
// field shorter than its width.
TEST(DisplayedTextTest, FieldsShowAsEachShowsAlone) {
  struct Case {
    char const* what;
    std::string matricula;
    std::string nome;
    std::string endereco;
  } const cases[] = {
      {"ASCII", "2024001", "Ana Lima" + std::string(24, ' '),
       "Rua 9" + std::string(27, ' ')},
      {"Windows-1252 letters", "2024001",
       "Jo\xe3o Gon\xe7"
       "alves Ara\xfajo" +
           std::string(11, ' '),
       "Rua S\xe3o Bento 12" + std::string(15, ' ')},
      {"at the edges of words and fields", "202400\xe9",
       std::string(7, 'a') + "\xe1" + std::string(23, 'b') + "\xff",
       "\xaa" + std::string(30, 'c') + "\xe7"},
      {"three bytes of UTF-8", "2024002", "\x80 e \x99" + std::string(27, ' '),
       std::string(31, ' ') + "\x80"},
      {"valid UTF-8 as it is", "2024003", "Jo\xc3\xa3o",
       "S\xc3\xa3o Paulo \xe2\x82\xac"},
      {"shorter than the width", "2024", "Jo\xe3o", "\xe9"},
      {"every byte converted", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
       std::string(32, '\xe9'), std::string(32, '\x80')},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Field<COMPRIMENTO_MAT> const matricula(c.matricula);
    Field<COMPRIMENTO_NOME> const nome(c.nome);
    Field<COMPRIMENTO_END> const endereco(c.endereco);
    char text[kMaxDisplayedTextLength];
    std::size_t const n = writeDisplayedFieldsText(
        text, matricula.stored(), nome.stored(), endereco.stored(), 7);
    EXPECT_EQ(std::string(text, n),
              shownOneByOne(c.matricula, c.nome, c.endereco, 7));
  }
}

}  // namespace

}  // namespace acesso
