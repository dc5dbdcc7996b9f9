// SPDX-License-Identifier: MIT
#include "load/plain_line.h"

#include <gtest/gtest.h>

#include <string>

#include "format/bucket.h"
#include "record/extrair_aluno.h"

namespace acesso {

namespace {

// A line of all the columns: registration number, name and address padded
// with spaces to their widths, then the period byte.
std::string columns(std::string matricula, std::string nome,
                    std::string endereco, char periodo) {
  matricula.resize(COMPRIMENTO_MAT, ' ');
  nome.resize(COMPRIMENTO_NOME, ' ');
  endereco.resize(COMPRIMENTO_END, ' ');
  return matricula + nome + endereco + periodo;
}

// Plain lines give the slot image and the echo that the record path gives
// for the same line; each byte that makes a line not plain, wherever it
// stands, sends it to the record path.
TEST(PlainLineTest, CutsAsTheRecordPathAndKnowsWhichLinesArePlain) {
  std::string const usual =
      columns("2021001", "Marta Quintela Arruda", "Rua das Acacias 45", '1');
  struct Case {
    char const* what;
    std::string line;  // the columns, without the LF
    bool plain;
  } const cases[] = {
      {"usual", usual, true},
      {"period 0", columns("2021002", "Joaquim", "Travessa", '0'), true},
      {"period 9", columns("2021003", "Lidiane", "Avenida", '9'), true},
      {"no digit in the period column",
       columns("2021004", "Maria", "Praca", 'x'), true},
      {"a space as period", columns("2021005", "Rosa", "Rua", ' '), true},
      {"the empty marker", columns("ZZZZZZZ", "Caetano", "Estrada", '6'),
       true},
      {"almost the marker", columns("ZZZZZZY", "Iolanda", "Rua", '7'), true},
      {"the lowest and highest plain bytes",
       columns(" ~\x7f", "~~~", "\x7f\x20", '3'), true},
      {"a tab", columns("20\t1006", "Teodoro", "Alameda", '8'), false},
      {"a NUL in the name", columns("2021007", std::string("Hel\0oisa", 8),
                                    "Rua", '9'),
       false},
      {"a CR before the LF", usual.substr(0, kRecordLineLength - 1) + "\r",
       false},
      {"a control byte", columns("2021008", "Eze\x01quiel", "Avenida", '2'),
       false},
      {"an accented byte", columns("2021009", "Jo\xc3\xa3o", "Rua", '0'),
       false},
      {"a byte from 0x80 at the end", usual.substr(0, 71) + "\x80", false},
      {"a byte below 0x20 at the start", "\x1f" + usual.substr(1), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.line.size(), kRecordLineLength);
    std::string const with_lf = c.line + "\n";
    EXPECT_EQ(isPlainLine(with_lf.data()), c.plain);
    if (!c.plain) continue;
    Slot slot;
    slot.status = SLOT_OCUPADO;
    extrairAluno(c.line, slot.aluno);
    unsigned char expected_image[kSlotSize];
    encodeSlot(expected_image, slot);
    char text[kMaxTextLength];
    std::string const expected_echo =
        std::string(text, slot.aluno.writeText(text)) + "\n";

    unsigned char image[kSlotSize];
    char echo[kPlainEchoSize];
    std::size_t const n = cutPlainLine(with_lf.data(), image, echo);
    EXPECT_EQ(std::string(echo, n), expected_echo);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), kSlotSize),
              std::string(reinterpret_cast<char*>(expected_image), kSlotSize));
  }
}

// Only the columns and an LF right after them make a plain line: a line
// that ends sooner or runs on is cut by the record path.
TEST(PlainLineTest, TheLineEndsRightAfterItsColumns) {
  std::string const line = columns("2021010", "Valquiria", "Rua", '4');
  EXPECT_TRUE(isPlainLine((line + "\n").data()));
  EXPECT_FALSE(isPlainLine((line + "5\n").data()));
  EXPECT_FALSE(isPlainLine((line + "\r\n").data()));
  EXPECT_FALSE(isPlainLine((line.substr(0, 71) + "\n\n").data()));
}

}  // namespace

}  // namespace acesso
