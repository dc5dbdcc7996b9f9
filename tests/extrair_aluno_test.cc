// SPDX-License-Identifier: MIT
#include "record/extrair_aluno.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

struct Case {
  char const* what;
  std::string line;
  std::string matricula, nome, endereco;
  std::int32_t periodo;
};

TEST(ExtrairAlunoTest, CutsFixedColumns) {
  std::string const full = recordLine("2024001", "Ana", "Rua A", '3');
  std::string const nome = pad("Ana", 32);
  std::string const endereco = pad("Rua A", 32);
  std::string const no_period = full.substr(0, 71);
  std::string with_nul = full;
  with_nul[10] = '\0';
  // A NUL inside the registration number, at the last column of the name
  // and at the first of the address.
  std::string with_nuls = full;
  with_nuls[3] = with_nuls[38] = with_nuls[39] = '\0';

  Case const cases[] = {
      {"72 columns", full, "2024001", nome, endereco, 3},
      {"letter as period", no_period + "x", "2024001", nome, endereco, 0},
      {"space as period", no_period + " ", "2024001", nome, endereco, 0},
      {"sign as period", no_period + "-", "2024001", nome, endereco, 0},
      {"71 columns", no_period, "2024001", nome, endereco, 0},
      {"nine as period", no_period + "9", "2024001", nome, endereco, 9},
      {"fields taken as they are", recordLine(" 12 ab", " x ", "\t", '1'),
       " 12 ab ", pad(" x ", 32), pad("\t", 32), 1},
      {"NUL cuts its piece only", with_nul, "2024001", "Ana", endereco, 3},
      {"NUL at the ends of pieces", with_nuls, "202", nome.substr(0, 31), "",
       3},
      // Short lines: a piece past the end is empty, one across it shortened.
      {"3 columns", "123", "123", "", "", 0},
      {"10 columns", "1234567abc", "1234567", "abc", "", 0},
      {"50 columns", full.substr(0, 50), "2024001", nome,
       endereco.substr(0, 11), 0},
      {"empty line", "", "", "", "", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Aluno aluno;
    aluno.setPeriodo(42);
    extrairAluno(c.line, aluno);
    EXPECT_EQ(aluno.getMatricula(), c.matricula);
    EXPECT_EQ(aluno.getNome(), c.nome);
    EXPECT_EQ(aluno.getEndereco(), c.endereco);
    EXPECT_EQ(aluno.getPeriodo(), c.periodo);
  }
}

TEST(ExtrairAlunoTest, MarkerLineFillsRecordWithEmptyText) {
  Aluno aluno;
  extrairAluno(recordLine("ZZZZZZZ", "Fulano", "Rua B", '2'), aluno);
  EXPECT_EQ(aluno.getNome(), pad("Fulano", 32));
  EXPECT_EQ(aluno.getPeriodo(), 2);
  EXPECT_EQ(aluno.toString(), "");
}

// Every byte of a field past its text is NUL afterwards, whatever the line
// before it left there and whether the text ends at the line's end or at a
// NUL inside a piece.
TEST(ExtrairAlunoTest, RefillingLeavesNothingOfTheLineBefore) {
  std::string cut = recordLine("2222222", "Ana", "Rua B", '5');
  cut[2] = cut[7] = cut[39 + 5] = '\0';
  struct Refill {
    char const* what;
    std::string line;
    std::string matricula, nome, endereco;  // all the field's bytes
    std::int32_t periodo;
  } const cases[] = {
      {"short line", "22", std::string("22\0\0\0\0\0\0", 8),
       std::string(33, '\0'), std::string(33, '\0'), 0},
      {"whole line with NULs", cut, std::string("22\0\0\0\0\0\0", 8),
       std::string(33, '\0'), "Rua B" + std::string(28, '\0'), 5},
  };
  for (Refill const& c : cases) {
    SCOPED_TRACE(c.what);
    Aluno aluno;
    extrairAluno(
        recordLine("1111111", std::string(32, 'n'), std::string(32, 'e'), '4'),
        aluno);
    extrairAluno(c.line, aluno);
    EXPECT_EQ(std::string(aluno.getMatricula(), 8), c.matricula);
    EXPECT_EQ(std::string(aluno.getNome(), 33), c.nome);
    EXPECT_EQ(std::string(aluno.getEndereco(), 33), c.endereco);
    EXPECT_EQ(aluno.getPeriodo(), c.periodo);
  }
}

}  // namespace

}  // namespace acesso
