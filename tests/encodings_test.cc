// SPDX-License-Identifier: MIT
// Class files as people make them, from the built program run in a
// temporary tree: UTF-8 aligned by characters or padded by bytes,
// Windows-1252, each --encoding, under a UTF-8 locale and under C; the
// warnings about miscounted columns and text that the data file cannot
// hold; --strict in both phases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "load_model.h"
#include "program_runner.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The characters of UTF-8 text.
std::size_t characters(std::string const& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return n;
}

std::string padChars(std::string const& text, std::size_t width) {
  return text + std::string(width - characters(text), ' ');
}

std::string padBytes(std::string const& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The text of UTF-8 in Windows-1252, for the characters of the fixture.
std::string latin(std::string const& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      unsigned char const next = static_cast<unsigned char>(utf8[++i]);
      out += static_cast<char>(((c & 0x1f) << 6) | (next & 0x3f));
    }
  }
  return out;
}

// The invented class: names and addresses with the accents of Portuguese.
struct Student {
  std::string matricula, nome, endereco;
  char periodo;
};
std::vector<Student> const kClass = {
    {"2024001", "Jo\xc3\xa3o Gon\xc3\xa7" "alves Ara\xc3\xbajo",
     "Rua S\xc3\xa3o Bento 12", '1'},
    {"2024002", "Maria da Concei\xc3\xa7\xc3\xa3o Assun\xc3\xa7\xc3\xa3o",
     "Pra\xc3\xa7" "a da S\xc3\xa9 1187", '2'},
    {"2024003", "Ot\xc3\xa1vio Lima", "Rua Direita 5", '3'},
};

enum class Kind { kUtf8ByCharacters, kUtf8ByBytes, kWindows1252 };

std::string lineOf(Student const& s, Kind kind) {
  switch (kind) {
    case Kind::kUtf8ByCharacters:
      return s.matricula + padChars(s.nome, 32) + padChars(s.endereco, 32) +
             s.periodo;
    case Kind::kUtf8ByBytes:
      return s.matricula + padBytes(s.nome, 32) + padBytes(s.endereco, 32) +
             s.periodo;
    case Kind::kWindows1252:
      break;
  }
  return latin(s.matricula + padChars(s.nome, 32) + padChars(s.endereco, 32) +
               s.periodo);
}

std::string classFile(Kind kind) {
  std::string file;
  for (Student const& s : kClass) file += lineOf(s, kind) + "\n";
  return file;
}

// The echo of the class: as UTF-8 aligned by characters, or the bytes of
// the stored fields.
std::string echoOf(Kind kind, bool utf8) {
  std::string echo;
  for (Student const& s : kClass) {
    std::string const nome = kind == Kind::kUtf8ByBytes
                                 ? padBytes(s.nome, 32)
                                 : padChars(s.nome, 32);
    std::string const endereco = kind == Kind::kUtf8ByBytes
                                     ? padBytes(s.endereco, 32)
                                     : padChars(s.endereco, 32);
    std::string line = s.matricula + " " + nome + " " + endereco + " " +
                       s.periodo;
    if (!utf8 && kind != Kind::kUtf8ByBytes) line = latin(line);
    echo += line + "\n";
  }
  return echo;
}

// The records of lines all read by bytes.
std::vector<ModelRecord> byteRecords(std::vector<std::string> const& lines) {
  std::vector<ModelRecord> records;
  for (std::string const& line : lines) {
    ModelRecord r;
    r.matricula = line.substr(0, 7);
    r.nome = line.substr(7, 32);
    r.endereco = line.substr(39, 32);
    r.periodo = line.size() > 71 && modelDigit(line[71]) ? line[71] - '0' : 0;
    records.push_back(r);
  }
  return records;
}

struct ClassRun {
  RunResult result;
  std::string data;
};

ClassRun run(std::string const& students, std::string const& queries,
        std::vector<std::string> args, std::string const& locale = "C.UTF-8",
        std::string const& old_data = "") {
  TempDir root;
  fs::create_directory(root / "work");
  writeFile(root / "TORVA32.txt", students);
  writeFile(root / "TORVA33.TXT", queries);
  if (!old_data.empty()) writeFile(root / "AcessoDireto.dsk", old_data);
  RunOptions options;
  options.args = std::move(args);
  options.args.push_back("--no-pause");
  options.locale = locale;
  ClassRun r;
  r.result = runProgram(root / "work", options);
  if (fs::exists(root / "AcessoDireto.dsk")) {
    r.data = readFile(root / "AcessoDireto.dsk");
  }
  return r;
}

// The three kinds of file under a UTF-8 locale and under C: the echo and
// the listing show the names as the locale's character set writes them,
// the data file holds Windows-1252 text, but for a file padded by bytes,
// which is stored byte for byte as before.
TEST(EncodingsTest, ThreeKindsOfClassFileUnderTwoLocales) {
  if (!localeAvailable("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  std::string const stored_latin = modelData(modelRecords(
      classFile(Kind::kWindows1252)));
  struct Case {
    char const* what;
    Kind kind;
    std::string data;
  } const kinds[] = {
      {"UTF-8 aligned by characters", Kind::kUtf8ByCharacters, stored_latin},
      {"UTF-8 padded by bytes", Kind::kUtf8ByBytes,
       modelData(modelRecords(classFile(Kind::kUtf8ByBytes)))},
      {"Windows-1252", Kind::kWindows1252, stored_latin},
  };
  for (Case const& c : kinds) {
    for (bool const utf8 : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", UTF-8 locale" : ", C"));
      ClassRun const r = run(classFile(c.kind), "2 1\n", {},
                        utf8 ? "C.UTF-8" : "C");
      std::string const echo = echoOf(c.kind, utf8);
      std::string const second = echo.substr(echo.find('\n') + 1);
      EXPECT_EQ(r.result.status, 0);
      EXPECT_EQ(r.result.err, "");
      EXPECT_EQ(r.result.out, echo + "\nBucket 1 \t Slot 2 \n" +
                                  second.substr(0, second.find('\n')) +
                                  " \n");
      EXPECT_EQ(r.data, c.data);
    }
  }
}

// The echo of a line read by characters and the listing of its record
// show the same text, whatever the stored bytes would read as: here "Ã©",
// whose Windows-1252 bytes are the UTF-8 of "é", and a '?'.
TEST(EncodingsTest, EchoAndListingShowTheSameText) {
  if (!localeAvailable("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  for (std::string const& nome :
       {std::string("Jos\xc3\x83\xc2\xa9 Lima"), std::string("Jo\xc3\xa3o"),
        std::string("\xc5\x81ucja")}) {
    SCOPED_TRACE(nome);
    std::string const line =
        "2024001" + padChars(nome, 32) + padChars("Rua A", 32) + "1";
    ClassRun const r = run(line + "\n", "1 1\n", {});
    std::string const out = r.result.out;
    std::string const echo = out.substr(0, out.find('\n'));
    std::string const listed = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(listed, echo + " \n");
  }
}

// Each line is read as its own kind; --encoding says how.
TEST(EncodingsTest, EachEncodingReadsTheLinesItSays) {
  std::string const mixed = lineOf(kClass[0], Kind::kUtf8ByCharacters) +
                            "\n" + lineOf(kClass[1], Kind::kWindows1252) +
                            "\n" + lineOf(kClass[2], Kind::kUtf8ByBytes) +
                            "\n";
  std::string const chars0 = lineOf(kClass[0], Kind::kUtf8ByCharacters);
  std::string const latin0 = lineOf(kClass[0], Kind::kWindows1252);
  std::string const latin1 = lineOf(kClass[1], Kind::kWindows1252);
  std::string const bytes2 = lineOf(kClass[2], Kind::kUtf8ByBytes);
  auto const data = [](std::string const& lines) {
    return modelData(modelRecords(lines));
  };
  struct Case {
    char const* what;
    std::vector<std::string> args;
    std::string data;
    std::string err;
  } const cases[] = {
      {"auto: each line its own kind", {},
       data(latin0 + "\n" + latin1 + "\n" + bytes2 + "\n"), ""},
      {"utf-8: the line padded by bytes by characters too",
       {"--encoding", "utf-8"},
       data(latin0 + "\n" + latin1 + "\n" + latin(bytes2) + "\n"),
       "acesso-direto: ../TORVA32.txt:2: the line is not UTF-8 text: it "
       "loads by bytes, as Windows-1252 text\n"
       "acesso-direto: ../TORVA32.txt:3: the period is the 72nd character; "
       "this line ends with the digit in the address's last column: the "
       "period loads as 0\n"},
      {"windows-1252: every line by bytes", {"--encoding=latin1"},
       modelData(byteRecords({chars0, latin1, bytes2})),
       "acesso-direto: ../TORVA32.txt:1: the period column (71) holds ' ', "
       "not a digit: the period loads as 0\n"},
      {"bytes: every line by bytes", {"--encoding", "bytes"},
       modelData(byteRecords({chars0, latin1, bytes2})),
       "acesso-direto: ../TORVA32.txt:1: the period column (71) holds ' ', "
       "not a digit: the period loads as 0\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ClassRun const r = run(mixed, "", c.args);
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.result.err, c.err);
  }
  RunResult const wrong = run(mixed, "", {"--encoding", "ebcdic"}).result;
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("'--encoding' takes auto, utf-8"),
            std::string::npos)
      << wrong.err;
}

// What the user miscounted, and what the data file cannot hold, is named
// beside today's warnings; the record loads as its columns say.
TEST(EncodingsTest, MiscountedColumnsAndTextTheDataFileCannotHold) {
  std::string const good = recordLine("2024006", "Pedro Lima", "Rua A", '6');
  std::string const period_left = good.substr(0, 70) + "3";
  std::string const polish =
      "2024004" + padChars("Ana \xc5\x81ucja Dvo\xc5\x99\xc3\xa1k", 32) +
      padChars("Rua \xf0\x9f\x98\x80 1", 32) + "4";
  std::string const cut = "2024005" + std::string(31, 'a') + "\xc3\xa7" +
                          std::string(31, ' ') + "5";
  std::string const heading =
      padBytes("MATRIC", 7) + padBytes("NOME", 32) + padBytes("ENDERECO", 32) +
      "P";
  std::string const said = "acesso-direto: ../TORVA32.txt:";
  struct Case {
    char const* what;
    std::string file;
    std::string err;
  } const cases[] = {
      {"the period in the address's last column", good + "\n" + period_left,
       said + "2: the period is the 72nd character; this line ends with the "
              "digit in the address's last column: the period loads as 0\n"},
      {"a line of 71 that ends in a space is silent",
       good + "\n" + good.substr(0, 70) + " ", ""},
      {"a short line", good + "\n" + good.substr(0, 20),
       said + "2: only 20 characters: the fields from column 20 on load "
              "empty\n"},
      {"a heading", heading + "\n" + good,
       said + "1: this line looks like column headings, not a record: it "
              "loads as one; to leave it out, run 'tail -n +2 ../TORVA32.txt "
              "| acesso-direto --students -'\n"},
      {"characters that Windows-1252 cannot hold", good + "\n" + polish,
       said + "2: the character U+0141 and 2 more have no place in the data "
              "file's Windows-1252 text: each is stored as '?'\n"},
      {"a field cut in the middle of a character", good + "\n" + cut,
       said + "2: the name ends in the middle of a UTF-8 character, whose "
              "other bytes begin the address\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ClassRun const r = run(c.file + "\n", "", {}, "C");
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.err, c.err);
    EXPECT_EQ(r.data, modelData(modelRecords(c.file + "\n")));
  }
}

// --strict: a warning about a student line fails the load, every such
// line named, the old data file kept and nothing listed; one about the
// query file makes the status 1 after the listing; a miss does neither.
TEST(EncodingsTest, StrictFailsOnWarningsInEitherPhase) {
  std::string const good = classFile(Kind::kUtf8ByCharacters);
  std::string const faulty = good + "2024009 short\n";
  std::string const old_data(268, 'o');
  std::string const said = "acesso-direto: ../TORVA32.txt:";
  struct Case {
    char const* what;
    std::string students;
    std::string queries;
    std::vector<std::string> args;
    int status;
    bool listed;
  } const cases[] = {
      {"a faulty student line", faulty, "1 1\n", {"--strict"}, 1, false},
      {"without --strict", faulty, "1 1\n", {}, 0, true},
      {"a lone last number", good, "1 1 2\n", {"--strict"}, 1, true},
      {"a miss is no warning", good, "1 9\n", {"--strict"}, 0, true},
      {"a clean run", good, "1 1\n", {"--strict"}, 0, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ClassRun const r = run(c.students, c.queries, c.args, "C.UTF-8", old_data);
    EXPECT_EQ(r.result.status, c.status);
    EXPECT_EQ(r.result.out.find("\nBucket ") != std::string::npos, c.listed);
    bool const load_failed = c.status == 1 && !c.listed;
    EXPECT_EQ(r.data == old_data, load_failed);
    if (load_failed) {
      EXPECT_EQ(r.result.err,
                said + "4: only 13 characters: the fields from column 13 on "
                       "load empty\n"
                       "acesso-direto: ../AcessoDireto.dsk: --strict: the "
                       "student file has warnings, so the data file is left "
                       "as it was\n");
    }
  }
}

}  // namespace

}  // namespace acesso
