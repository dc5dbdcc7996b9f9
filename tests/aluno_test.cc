// SPDX-License-Identifier: MIT
#include "record/aluno.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace acesso {

namespace {

// Takes the length from the caller, so the result keeps NUL bytes and what follows them. The tests
// pass the field's width plus one (8 or 33) to see the terminator and the fill, where a C string
// comparison would stop at the first NUL.
std::string bytes(char const* field, std::size_t size) {
  return std::string(field, size);
}

TEST(AlunoTest, DefaultRecordIsEmpty) {
  Aluno aluno;
  EXPECT_STREQ(aluno.getMatricula(), "ZZZZZZZ");
  EXPECT_STREQ(aluno.getNome(), "");
  EXPECT_STREQ(aluno.getEndereco(), "");
  EXPECT_EQ(aluno.getPeriodo(), 0);
  EXPECT_EQ(aluno.toString(), "");
}

TEST(AlunoTest, SettersCutToWidthAndFillWithNul) {
  Aluno aluno;
  aluno.setMatricula("12");
  // The explicit 8 keeps the NULs of the literal; built from the pointer alone, the expected
  // string would end after "12".
  EXPECT_EQ(bytes(aluno.getMatricula(), 8), std::string("12\0\0\0\0\0\0", 8));

  aluno.setMatricula("123456789");
  EXPECT_EQ(bytes(aluno.getMatricula(), 8), std::string("1234567\0", 8));

  std::string const forty(40, 'n');
  aluno.setNome(forty.c_str());
  EXPECT_EQ(bytes(aluno.getNome(), 33), std::string(32, 'n') + '\0');

  // A shorter text after a longer one leaves nothing of the longer behind.
  aluno.setEndereco(std::string(32, 'e').c_str());
  aluno.setEndereco("Rua");
  EXPECT_EQ(bytes(aluno.getEndereco(), 33), "Rua" + std::string(30, '\0'));

  // A null pointer counts as empty text: all 33 bytes become NUL, not just the first.
  aluno.setNome(nullptr);
  EXPECT_EQ(bytes(aluno.getNome(), 33), std::string(33, '\0'));
}

TEST(AlunoTest, TextFormJoinsFieldsAsStored) {
  Aluno aluno;
  aluno.setMatricula("2024001");
  aluno.setNome(("Ana" + std::string(29, ' ')).c_str());
  aluno.setEndereco(("Rua A" + std::string(27, ' ')).c_str());
  aluno.setPeriodo(3);
  std::string const text = aluno.toString();
  // 7 + 1 + 32 + 1 + 32 + 1 + 1 = 75: the blanks that pad name and address are kept.
  EXPECT_EQ(text.size(), 75u);
  EXPECT_EQ(text, "2024001 Ana" + std::string(29, ' ') + " Rua A" +
                      std::string(27, ' ') + " 3");
}

TEST(AlunoTest, TextFormOfShortFieldsAndPeriods) {
  struct Case {
    std::int32_t periodo;
    char const* expected;
  } const cases[] = {
      {0, "1 N E 0"},
      {9, "1 N E 9"},
      {-4, "1 N E -4"},
      {INT_MAX, "1 N E 2147483647"},
      {INT_MIN, "1 N E -2147483648"},
  };
  for (Case const& c : cases) {
    Aluno aluno;
    aluno.setMatricula("1");
    aluno.setNome("N");
    aluno.setEndereco("E");
    aluno.setPeriodo(c.periodo);
    EXPECT_EQ(aluno.toString(), c.expected) << c.periodo;
    char buffer[kMaxTextLength];
    // The end of the text comes from the returned length, and both arguments are evaluated before
    // the constructor reads the buffer.
    EXPECT_EQ(std::string(buffer, aluno.writeText(buffer)), c.expected);
  }
}

TEST(AlunoTest, LongestTextFormFitsItsBound) {
  Aluno aluno;
  aluno.setMatricula("1234567");
  aluno.setNome(std::string(32, 'n').c_str());
  aluno.setEndereco(std::string(32, 'e').c_str());
  aluno.setPeriodo(INT_MIN);
  // The period -2147483648 takes 11 characters, so the bound is 7 + 32 + 32 + 11 and three spaces,
  // 85.
  EXPECT_EQ(aluno.toString().size(), kMaxTextLength);
}

TEST(AlunoTest, EmptyMarkerHidesAFilledRecord) {
  Aluno aluno;
  aluno.setMatricula("ZZZZZZZ");
  aluno.setNome("Nome");
  aluno.setPeriodo(5);
  EXPECT_EQ(aluno.toString(), "");
  EXPECT_STREQ(aluno.getNome(), "Nome");
  // Only the whole marker counts.
  aluno.setMatricula("ZZZZZZ");
  // Six letters are ordinary text. The address is still empty, so the spaces on either side of it
  // stand together before the 5.
  EXPECT_EQ(aluno.toString(), "ZZZZZZ Nome  5");
}

TEST(AlunoTest, CopyAssignmentCopiesWholeFields) {
  Aluno source;
  source.setMatricula("7");
  source.setNome("Ana");
  source.setEndereco("Rua");
  source.setPeriodo(2);
  Aluno dst;
  // Filled to full width first, so that a copy ending at the source's terminator would leave x and
  // y bytes behind for the 33-byte comparisons to find.
  dst.setNome(std::string(32, 'x').c_str());
  dst.setEndereco(std::string(32, 'y').c_str());
  dst = source;
  EXPECT_EQ(bytes(dst.getMatricula(), 8), bytes(source.getMatricula(), 8));
  EXPECT_EQ(bytes(dst.getNome(), 33), bytes(source.getNome(), 33));
  EXPECT_EQ(bytes(dst.getEndereco(), 33), bytes(source.getEndereco(), 33));
  EXPECT_EQ(dst.getPeriodo(), 2);
}

}  // namespace

}  // namespace acesso
