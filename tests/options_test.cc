// SPDX-License-Identifier: MIT
// The command line of the built program, run in a temporary tree: for each
// argument list, the exit status, standard output, standard error and the
// files that the run leaves besides its inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

using Files = std::set<std::string>;

std::string const kTry = "Try 'acesso-direto --help' for more information.\n";

std::string usage(std::string const& problem) {
  return "acesso-direto: " + problem + "\n" + kTry;
}

std::string text(std::string const& matricula, std::string const& nome) {
  std::string line = matricula + " " + nome;
  line.resize(7 + 1 + 32, ' ');
  return line + " " + std::string(32, ' ') + " 1";
}

std::string record(std::string const& matricula, std::string const& nome) {
  return recordLine(matricula, nome, "", '1') + "\n";
}

// The default files hold students A and B, the listing asks for A; the
// files under alt/ hold C and D, the listing asks for D.
void layOut(fs::path const& root) {
  fs::create_directories(root / "work");
  fs::create_directories(root / "alt");
  writeFile(root / "TORVA32.txt",
            record("1000001", "Ana") + record("1000002", "Bruno"));
  writeFile(root / "TORVA33.TXT", "1 1\n");
  writeFile(root / "alt" / "alunos.txt",
            record("2000001", "Carla") + record("2000002", "Davi"));
  writeFile(root / "alt" / "consultas.txt", "2 1\n");
}

Files inputs() {
  return {"TORVA32.txt", "TORVA33.TXT", "alt/alunos.txt", "alt/consultas.txt"};
}

// The files under root, as relative names with '/', those of the runner's
// standard streams (in .io-<name>/) left out.
Files filesUnder(fs::path const& root) {
  Files files;
  for (fs::directory_entry const& entry :
       fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string const name =
        entry.path().lexically_relative(root).generic_string();
    if (name.rfind(".io", 0) != 0) files.insert(name);
  }
  return files;
}

TEST(OptionsTest, EachArgumentListGivesItsStatusTextAndFiles) {
  std::string const listing_a = text("1000001", "Ana") + "\n" +
                                text("1000002", "Bruno") + "\n\n" +
                                heading(1, 1) + text("1000001", "Ana") + " \n";
  std::string const listing_alt =
      text("2000001", "Carla") + "\n" + text("2000002", "Davi") + "\n\n" +
      heading(1, 2) + text("2000002", "Davi") + " \n";
  std::string const echo_a = listing_a.substr(0, listing_a.find("\n\n") + 1);
  std::string const alt_files = "--students=../alt/alunos.txt";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    Files made;              // files besides the inputs after the run
    std::string input = "";  // standard input
  } const cases[] = {
      {{}, 0, listing_a, "", {"AcessoDireto.dsk"}},
      {{"--"}, 0, listing_a, "", {"AcessoDireto.dsk"}},
      {{"--no-pause"}, 0, listing_a, "", {"AcessoDireto.dsk"}},
      {{"--students", "../alt/alunos.txt", "--data=../alt/dados.dsk",
        "--queries", "../alt/consultas.txt"},
       0,
       listing_alt,
       "",
       {"alt/dados.dsk"}},
      {{alt_files, "--queries=../alt/consultas.txt"},
       0,
       listing_alt,
       "",
       {"AcessoDireto.dsk"}},
      {{"-h"}, 0, helpText(), "", {}},
      {{"--help"}, 0, helpText(), "", {}},
      {{"--version", "--help"}, 0, helpText(), "", {}},
      {{"--version"},
       0,
       "acesso-direto 1.3.0\n"
       "Copyright (c) 2026 The acesso-direto authors\n"
       "License MIT <https://opensource.org/licenses/MIT>.\n",
       "",
       {}},
      // Each file named as it was given.
      {{"--students=../alt/none.txt"},
       1,
       "",
       "acesso-direto: ../alt/none.txt: No such file or directory\n",
       {}},
      // The query file is opened before the load: nothing is echoed or
      // written.
      {{"--queries", "../alt/none.txt"},
       1,
       "",
       "acesso-direto: ../alt/none.txt: No such file or directory\n",
       {}},
      // A named file that cannot be opened gets no hint.
      {{"--queries=../alt/consultas.txt", "--students=../alt/alunos.txt",
        "--data=../alt/none/dados.dsk"},
       1,
       "",
       "acesso-direto: ../alt/none/dados.dsk: No such file or directory\n",
       {}},
      // -q, --quiet: no echo, the rest as without it.
      {{"-q"},
       0,
       "\n" + heading(1, 1) + text("1000001", "Ana") + " \n",
       "",
       {"AcessoDireto.dsk"}},
      {{"--quiet", "--students=-"},
       0,
       "\n" + heading(1, 1) + text("2000001", "Carla") + " \n",
       "",
       {"AcessoDireto.dsk"},
       record("2000001", "Carla")},
      {{"-q", "--quiet"},
       2,
       "",
       usage("option '--quiet' given more than once"),
       {}},
      {{"--quiet=yes"}, 2, "", usage("option '--quiet' takes no value"), {}},
      {{"-q=1"}, 2, "", usage("option '-q' takes no value"), {}},
      // Usage errors: two lines on standard error, nothing else.
      {{"--bogus"}, 2, "", usage("unknown option '--bogus'"), {}},
      {{"../TORVA32.txt"},
       2,
       "",
       usage("unexpected argument '../TORVA32.txt'"),
       {}},
      {{"--", "--no-pause"},
       2,
       "",
       usage("unexpected argument '--no-pause'"),
       {}},
      {{"--data"}, 2, "", usage("option '--data' needs a file name"), {}},
      {{"--data="}, 2, "", usage("option '--data' needs a file name"), {}},
      {{"--students", "--no-pause"},
       2,
       "",
       usage("option '--students' needs a file name"),
       {}},
      {{"--data=../x.dsk", "--data", "../y.dsk"},
       2,
       "",
       usage("option '--data' given more than once"),
       {}},
      {{"--no-pause", "--no-pause"},
       2,
       "",
       usage("option '--no-pause' given more than once"),
       {}},
      {{"--no-pause=0"},
       2,
       "",
       usage("option '--no-pause' takes no value"),
       {}},
      {{"--help", "--bogus"}, 2, "", usage("unknown option '--bogus'"), {}},
      // An empty name after '=' is no name, whatever follows it.
      {{"--data=", "../alt/dados.dsk"},
       2,
       "",
       usage("option '--data' needs a file name"),
       {}},
      {{"--students=", "../alt/alunos.txt"},
       2,
       "",
       usage("option '--students' needs a file name"),
       {}},
      // A flag takes no value, not even "true" or an empty one.
      {{"--no-pause=true"},
       2,
       "",
       usage("option '--no-pause' takes no value"),
       {}},
      {{"--no-pause="}, 2, "", usage("option '--no-pause' takes no value"), {}},
      {{"--help=true"}, 2, "", usage("option '--help' takes no value"), {}},
      {{"--version="}, 2, "", usage("option '--version' takes no value"), {}},
      {{"--", "--version="},
       2,
       "",
       usage("unexpected argument '--version='"),
       {}},
      // "-" is standard input, for the students or the queries; the pauses
      // then take nothing from it.
      {{"--students", "-", "--queries=../alt/consultas.txt"},
       0,
       listing_alt,
       "",
       {"AcessoDireto.dsk"},
       record("2000001", "Carla") + record("2000002", "Davi")},
      {{"--queries", "-"}, 0, listing_a, "", {"AcessoDireto.dsk"}, "1 1\n"},
      {{"--queries=-"},
       0,
       echo_a + "\n",
       "acesso-direto: standard input:1: reading stops at 'x': not an "
       "integer\n",
       {"AcessoDireto.dsk"},
       "x\n\n"},
      {{"--students=-"},
       0,
       text("2000001", "Carla") + "\n\n" + heading(1, 1) +
           text("2000001", "Carla") + " \n",
       "acesso-direto: standard input:2: the records end at this empty line; "
       "1 line after it is not loaded\n",
       {"AcessoDireto.dsk"},
       record("2000001", "Carla") + "\n" + record("2000002", "Davi")},
      {{"--data", "-"},
       2,
       "",
       usage("option '--data' cannot be '-' (standard input)"),
       {},
       record("2000001", "Carla")},
      {{"--students=-", "--queries", "-"},
       2,
       "",
       usage("options '--students' and '--queries' cannot both be '-' "
             "(standard input)"),
       {},
       record("2000001", "Carla")},
      // The data file may not be an input: the load would replace it.
      {{"--data=../TORVA32.txt"},
       1,
       "",
       "acesso-direto: the data file ../TORVA32.txt is the same file as the "
       "student file ../TORVA32.txt\n",
       {}},
      {{"--data=.././TORVA33.TXT"},
       1,
       "",
       "acesso-direto: the data file .././TORVA33.TXT is the same file as the "
       "query file ../TORVA33.TXT\n",
       {}},
      {{"--data", "../alt/consultas.txt", "--queries", "../alt/consultas.txt"},
       1,
       "",
       "acesso-direto: the data file ../alt/consultas.txt is the same file "
       "as the query file ../alt/consultas.txt\n",
       {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir root;
    layOut(root.path());
    std::string const students = readFile(root / "TORVA32.txt");
    RunOptions options;
    options.args = c.args;
    options.input = c.input;
    RunResult const r = runProgram(root / "work", options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    Files expected = inputs();
    expected.insert(c.made.begin(), c.made.end());
    EXPECT_EQ(filesUnder(root.path()), expected);
    EXPECT_EQ(readFile(root / "TORVA32.txt"), students);
  }
}

// Standard input is no file on disk: a file named "-" beside the run is
// another file, which may be the data file that the load replaces.
TEST(OptionsTest, StandardInputIsNoFileNamedDash) {
  TempDir root;
  layOut(root.path());
  writeFile(root / "work" / "-", "old data");
  RunOptions options;
  options.args = {"--students", "-", "--data=./-"};
  options.input = record("2000001", "Carla");
  RunResult const r = runProgram(root / "work", options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("2000001", "Carla") + "\n\n" + heading(1, 1) +
                       text("2000001", "Carla") + " \n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fs::file_size(root / "work" / "-"), 268u);
}

// The help and the version are output like any other: when standard output
// cannot take them, the status is 1 and standard error says why.
TEST(OptionsTest, TextsToALostStandardOutputFail) {
  for (char const* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir root;
    layOut(root.path());
    RunOptions options;
    options.args = {option};
    options.close_stdout = true;
    RunResult const r = runProgram(root / "work", options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "acesso-direto: standard output: Bad file descriptor\n");
    EXPECT_EQ(filesUnder(root.path()), inputs());
  }
}

// The README shows the help text as the program prints it: the block
// indented by four spaces after the line that introduces it.
TEST(OptionsTest, ReadmeShowsTheHelpText) {
  std::string const readme =
      readFile(fs::path(ACESSO_SOURCE_DIR) / "README.md");
  std::string const intro = "`acesso-direto --help` prints:\n\n";
  std::size_t at = readme.find(intro);
  ASSERT_NE(at, std::string::npos);
  at += intro.size();
  std::string shown;
  while (at < readme.size()) {
    std::size_t const end = readme.find('\n', at);
    std::string const line = readme.substr(at, end - at);
    if (!line.empty() && line.rfind("    ", 0) != 0) break;
    shown += (line.empty() ? line : line.substr(4)) + "\n";
    at = end + 1;
  }
  while (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\n\n") == 0) {
    shown.pop_back();
  }
  EXPECT_EQ(shown, helpText());
}

}  // namespace

}  // namespace acesso
