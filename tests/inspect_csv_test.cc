// SPDX-License-Identifier: MIT
#include "inspect/inspect_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

TEST(InspectCsvTest, FieldsAreQuotedAndFormulasAndQuotesGuarded) {
  struct Case {
    std::string text;
    std::string want;
  } const cases[] = {
      {"", ""},
      {"Rua A 12", "Rua A 12"},
      {"Rua A, 12", "\"Rua A, 12\""},
      {"O \"Bom\"", "\"O \"\"Bom\"\"\""},
      {"\"", "\"\"\"\""},
      // Line ends are escaped, so they never need quotes.
      {"a\r\nb", "a\\x0d\\x0ab"},
      {"a,\n", "\"a,\\x0a\""},
      // A cell that a spreadsheet would run as a formula starts with a '.
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\\x09x"},
      {"\r=1", "'\\x0d=1"},
      {"=HYPERLINK(\"http://x\",\"y\")",
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"=", "'="},
      // So does one that starts with a ' of its own, which a reader that
      // drops one leading ' would otherwise lose: "'=1+1" and "=1+1" differ.
      {"'=1+1", "''=1+1"},
      {"'", "''"},
      {"''", "'''"},
      {"'Ana, Bia", "\"''Ana, Bia\""},
      {"Ana D'Avila", "Ana D'Avila"},
      // Only the first byte counts.
      {" =1", " =1"},
      {"Ana-Maria", "Ana-Maria"},
      {"\n=1", "\\x0a=1"},
  };
  for (Case const& c : cases) {
    std::string out;
    appendCsvField(&out, c.text);
    EXPECT_EQ(out, c.want);
  }
}

TEST(InspectCsvTest, RowHasTheAbsoluteOffsetAndSignedWords) {
  SlotReport r;
  r.status = -1;
  r.matricula = "2021001";
  r.nome = "Ana, Bia";
  r.endereco = "";
  r.periodo = -7;
  r.faults = kFaultState;
  r.ignored = kIgnoredHeader | kIgnoredAlignment;
  std::string text;
  appendCsvHeading(&text);
  // The bucket is passed counted from 1 but the slot from 0, so slot 2 prints as 3. Its offset is
  // 268 for bucket 1, 4 for the bucket's first word and 2 * 88 for two slots: 448.
  appendCsvRow(&text, 2, 2, r);
  EXPECT_EQ(text,
            "bucket,slot,offset,state,matricula,nome,endereco,periodo,faults,"
            "ignored\n"
            "2,3,448,-1,2021001,\"Ana, Bia\",,-7,state,header;alignment\n");
}

}  // namespace

}  // namespace acesso
