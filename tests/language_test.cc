// SPDX-License-Identifier: MIT
// Both programs under a Brazilian Portuguese locale and under C.UTF-8, run
// as a user runs them: the texts for a person come in the user's language,
// the system's reasons too, and the programs' own output is the same byte
// for byte under both. The Portuguese cases need the build's catalog and
// the system's pt_BR.UTF-8 locale; without either they skip and say why,
// unless ACESSO_REQUIRE_LOCALES is set (as CI sets it), where they fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"
#include "format/bucket_format.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

fs::path const kSource = ACESSO_SOURCE_DIR;
constexpr char kPortuguese[] = "LC_ALL=pt_BR.UTF-8";
constexpr char kEnglish[] = "LC_ALL=C.UTF-8";

// Why the Portuguese cases cannot run here, or "".
std::string whyNoPortuguese() {
#ifndef ACESSO_CATALOGS
  return "this build has no message catalogs (no gettext or no msgfmt)";
#else
  if (!localeAvailable("pt_BR.UTF-8")) {
    return "the system has no pt_BR.UTF-8 locale (Debian: locales, then "
           "locale-gen pt_BR.UTF-8)";
  }
  return "";
#endif
}

#define SKIP_WITHOUT_PORTUGUESE()                                     \
  do {                                                                \
    std::string const why = whyNoPortuguese();                        \
    if (!why.empty()) {                                               \
      if (std::getenv("ACESSO_REQUIRE_LOCALES") != nullptr) FAIL() << why; \
      GTEST_SKIP() << why;                                            \
    }                                                                 \
  } while (false)

// A tree with the sample's student and query files, and a working
// directory below it.
struct Tree {
  TempDir root;
  Tree() {
    fs::create_directory(root / "work");
    fs::copy_file(kSource / "sample/TORVA32.txt", root / "TORVA32.txt");
    fs::copy_file(kSource / "sample/TORVA33.TXT", root / "TORVA33.TXT");
  }
  RunResult run(std::string const& program, std::vector<std::string> args,
                std::vector<std::string> environment) const {
    RunOptions options;
    options.program = program;
    options.args = std::move(args);
    // No LANGUAGE of the tests' own environment chooses the catalog.
    options.environment = {"LANGUAGE="};
    options.environment.insert(options.environment.end(), environment.begin(),
                               environment.end());
    return runProgram(root / "work", options);
  }
};

// The first line of text, with its line end.
std::string firstLine(std::string const& text) {
  return text.substr(0, text.find('\n') + 1);
}

// Where a message is looked for: the first line of standard output or of
// standard error, or the whole of standard error.
enum class Shown { kFirstOutLine, kFirstErrLine, kErr };

struct Message {
  char const* what;
  std::string program;
  std::vector<std::string> args;
  Shown shown;
  std::string english;
  std::string portuguese;
  // Written to <root>/extra before the run, when not empty.
  std::string extra = "";
};

// A student line with a tab where the name's column starts.
std::string const kTabLine =
    "2021001\tMarta Quintela Arruda          Rua das Acacias 45              "
    "1\n";

std::vector<Message> messages() {
  std::string const direto = ACESSO_PROGRAM;
  std::string const inspect = ACESSO_INSPECT_PROGRAM;
  return {
      {"acesso-direto's help", direto, {"--help"}, Shown::kFirstOutLine,
       "Usage: acesso-direto [OPTION]...\n", "Uso: acesso-direto [OPÇÃO]...\n"},
      {"acesso-inspect's help", inspect, {"--help"}, Shown::kFirstOutLine,
       "Usage: acesso-inspect [OPTION]... [FILE]\n",
       "Uso: acesso-inspect [OPÇÃO]... [ARQUIVO]\n"},
      {"a usage error", direto, {"--bogus"}, Shown::kErr,
       "acesso-direto: unknown option '--bogus'\n"
       "Try 'acesso-direto --help' for more information.\n",
       "acesso-direto: opção desconhecida '--bogus'\n"
       "Tente 'acesso-direto --help' para mais informações.\n"},
      {"acesso-inspect's usage error", inspect, {"--bucket=0"}, Shown::kErr,
       "acesso-inspect: option '--bucket': bucket numbers start at 1\n"
       "Try 'acesso-inspect --help' for more information.\n",
       "acesso-inspect: opção '--bucket': os números de bucket começam em 1\n"
       "Tente 'acesso-inspect --help' para mais informações.\n"},
      {"a missing file, with the system's reason", direto,
       {"--students=../none.txt"}, Shown::kErr,
       "acesso-direto: ../none.txt: No such file or directory\n",
       "acesso-direto: ../none.txt: Arquivo ou diretório inexistente\n"},
      {"a default file's hint", direto, {"--data=../d.dsk"}, Shown::kErr,
       "acesso-direto: ../TORVA33.TXT: No such file or directory\n"
       "acesso-direto: name another query file with --queries FILE\n",
       "acesso-direto: ../TORVA33.TXT: Arquivo ou diretório inexistente\n"
       "acesso-direto: indique outro arquivo de consultas com --queries "
       "ARQUIVO\n",
       "gone"},
      {"a warning", direto, {"--students=../extra", "--no-pause"},
       Shown::kFirstErrLine,
       "acesso-direto: ../extra:1: a tab in column 7: the fields are fixed "
       "columns of characters, not separated by tabs\n",
       "acesso-direto: ../extra:1: um tab na coluna 7: os campos são colunas "
       "fixas de caracteres, não separadas por tabs\n",
       kTabLine},
      {"a miss line", direto, {"--no-pause"}, Shown::kFirstErrLine,
       "acesso-direto: ../TORVA33.TXT:9: Bucket 1 Slot 4: slot numbers are 1 "
       "to 3\n",
       "acesso-direto: ../TORVA33.TXT:9: Bucket 1 Slot 4: os números de slot "
       "vão de 1 a 3\n"},
      {"a query file's warning", direto,
       {"--queries=../extra", "--no-pause", "-q"}, Shown::kErr,
       "acesso-direto: ../extra:1: reading stops at 'x': not an integer\n",
       "acesso-direto: ../extra:1: a leitura para em 'x': não é um inteiro\n",
       "x\n"},
      {"acesso-inspect's faults", inspect, {"../extra"}, Shown::kErr,
       "acesso-inspect: ../extra: 1 slot has faults\n",
       "acesso-inspect: ../extra: 1 slot tem falhas\n",
       std::string(4, '\0') + std::string(1, '\x07') +
           std::string(TAMANHO_BUCKET - 5, '\0')},
  };
}

TEST(LanguageTest, MessagesComeInTheUsersLanguage) {
  SKIP_WITHOUT_PORTUGUESE();
  for (Message const& m : messages()) {
    SCOPED_TRACE(m.what);
    Tree tree;
    if (m.extra == "gone") {
      fs::remove(tree.root / "TORVA33.TXT");
    } else if (!m.extra.empty()) {
      writeFile(tree.root / "extra", m.extra);
    }
    for (bool const portuguese : {false, true}) {
      RunResult const r = tree.run(m.program, m.args,
                                   {portuguese ? kPortuguese : kEnglish});
      std::string const shown = m.shown == Shown::kFirstOutLine ? firstLine(r.out)
                                : m.shown == Shown::kFirstErrLine ? firstLine(r.err)
                                                                  : r.err;
      EXPECT_EQ(shown, portuguese ? m.portuguese : m.english);
    }
  }
}

// LANGUAGE comes before the locale's language, as GNU programs take it,
// once the locale is not C; and a catalog of none of its languages is
// English.
TEST(LanguageTest, LanguageVariableChoosesTheCatalog) {
  SKIP_WITHOUT_PORTUGUESE();
  Tree tree;
  struct Case {
    std::vector<std::string> environment;
    std::string err;
  } const cases[] = {
      {{kPortuguese, "LANGUAGE=en"},
       "acesso-direto: unknown option '--bogus'\n"},
      {{kPortuguese, "LANGUAGE=de:pt_BR"},
       "acesso-direto: opção desconhecida '--bogus'\n"},
      {{"LC_ALL=", "LANG=pt_BR.UTF-8", "LANGUAGE="},
       "acesso-direto: opção desconhecida '--bogus'\n"},
      {{"LC_ALL=", "LANG=pt_BR.UTF-8", "LC_MESSAGES=C.UTF-8", "LANGUAGE="},
       "acesso-direto: unknown option '--bogus'\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.environment));
    RunResult const r = tree.run(ACESSO_PROGRAM, {"--bogus"}, c.environment);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(firstLine(r.err), c.err);
  }
}

// The echo, the listing and the data file, and acesso-inspect's CSV and the
// map's characters, are the same bytes under both locales.
TEST(LanguageTest, OutputIsTheSameUnderEveryLocale) {
  SKIP_WITHOUT_PORTUGUESE();
  std::string outputs[2];
  std::string data[2];
  std::string inspected[2];
  for (int portuguese : {0, 1}) {
    Tree tree;
    char const* const locale = portuguese ? kPortuguese : kEnglish;
    RunResult const r = tree.run(ACESSO_PROGRAM, {"--no-pause"}, {locale});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err, "");  // the sample's misses, in the locale's language
    outputs[portuguese] = r.out;
    data[portuguese] = readFile(tree.root / "AcessoDireto.dsk");
    for (char const* form : {"--csv", "--map"}) {
      RunResult const shown = tree.run(ACESSO_INSPECT_PROGRAM, {form}, {locale});
      EXPECT_EQ(shown.status, 0) << form;
      // The map's lines; its legend and summary are for a person.
      inspected[portuguese] +=
          shown.out.substr(0, shown.out.find("\n\n") + 1);
    }
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(data[1], data[0]);
  EXPECT_EQ(inspected[1], inspected[0]);
  EXPECT_EQ(outputs[0], readFile(kSource / "tests/golden/sample.out"));
}

// An install moved elsewhere finds its own catalog, as "../share/locale"
// from its bin/; a program without one beside it speaks English.
TEST(LanguageTest, MovedInstallFindsItsCatalog) {
  SKIP_WITHOUT_PORTUGUESE();
  TempDir prefix;
  fs::create_directories(prefix / "moved" / "bin");
  fs::create_directories(prefix / "moved" / "share");
  fs::copy(ACESSO_LOCALE_DIR, prefix / "moved" / "share" / "locale",
           fs::copy_options::recursive);
  fs::path const program = prefix / "moved" / "bin" / "acesso-direto";
  fs::copy_file(ACESSO_PROGRAM, program);
  fs::create_directories(prefix / "alone");
  fs::path const alone = prefix / "alone" / "acesso-direto";
  fs::copy_file(ACESSO_PROGRAM, alone);
  Tree tree;
  EXPECT_EQ(firstLine(tree.run(program.string(), {"-x"}, {kPortuguese}).err),
            "acesso-direto: opção desconhecida '-x'\n");
  EXPECT_EQ(firstLine(tree.run(alone.string(), {"-x"}, {kPortuguese}).err),
            "acesso-direto: unknown option '-x'\n");
}

}  // namespace

}  // namespace acesso
