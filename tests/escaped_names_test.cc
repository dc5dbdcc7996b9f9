// SPDX-License-Identifier: MIT
// File names in acesso-direto's error and warning lines, from the built
// program run in a temporary tree: every byte that a terminal would take as
// a command, or that forms no character, is shown as \xHH, so that no name
// can retitle the terminal, forge a line or reorder the text around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"
#include "program_tree.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// Both tests walk kNames, put each raw name on the program's command line and compare the whole of
// standard error with a message built from the shown form. One stray or missing byte therefore
// fails the case. The fixture decides whether they run at all on the platform.
class EscapedNamesTest : public ProgramTree {
 protected:
  void SetUp() override {
    // gtest calls just this override, so the base's set-up has to be run from here.
    ProgramTree::SetUp();
#ifdef _WIN32
    // A skip in SetUp keeps the test body from running.
    GTEST_SKIP() << "Windows file names hold no control bytes, and a command "
                    "line there passes through the code page";
#endif
  }
};

// raw holds the bytes handed to the program, shown the text expected in its messages.
struct Name {
  char const* what;
  std::string raw;
  std::string shown;
};

// Some literals are split after a hex escape because \x takes in every hex digit that follows:
// "\x9b31m" would be read as one oversized escape. In the invalid UTF-8 case 0xC3 opens a two-byte
// form, but "(" does not continue it, so 0xC3 alone is escaped and "(" passes.
Name const kNames[] = {
    {"ESC, BEL and a line end", "no\x1b]0;TITLE\x07\x1b[31mRED\nfake line",
     "no\\x1b]0;TITLE\\x07\\x1b[31mRED\\x0afake line"},
    {"invalid UTF-8", "a\xff\xc3(b\xe2\x82", "a\\xff\\xc3(b\\xe2\\x82"},
    {"a raw C1 byte",
     "c\x9b"
     "31m",
     "c\\x9b31m"},
    {"UTF-8 C1 controls",
     "c\xc2\x9b"
     "31m\xc2\x9d\xc2\x9c",
     "c\\xc2\\x9b31m\\xc2\\x9d\\xc2\\x9c"},
    {"right-to-left override", "alunos\xe2\x80\xaetxt.exe",
     "alunos\\xe2\\x80\\xaetxt.exe"},
    {"a backslash", "a\\b", "a\\x5cb"},
    {"accented Portuguese", "Jo\xc3\xa3o Concei\xc3\xa7\xc3\xa3o.txt",
     "Jo\xc3\xa3o Concei\xc3\xa7\xc3\xa3o.txt"},
};

// The directory ../missing is not created here, so the lookup fails there with the same error for
// each name, whatever bytes the file system accepts in names.
TEST_F(EscapedNamesTest, MissingFilesAreNamedEscaped) {
  writeFile(student_file(), recordLine("2000001", "Ana", "Rua 1", '1') + "\n");
  writeFile(query_file(), "1 1\n");
  for (Name const& name : kNames) {
    SCOPED_TRACE(name.what);
    struct Case {
      char const* option;
      std::string err;
    } const cases[] = {
        {"--students=", "acesso-direto: ../missing/" + name.shown +
                            ": No such file or directory\n"},
        {"--data=", "acesso-direto: ../missing/" + name.shown +
                        ": No such file or directory\n"},
        {"--queries=", "acesso-direto: ../missing/" + name.shown +
                           ": No such file or directory\n"},
    };
    for (Case const& c : cases) {
      SCOPED_TRACE(c.option);
      RunOptions options;
      // The brackets make a std::string first; without them two char pointers would be added,
      // which does not compile.
      options.args = {c.option + ("../missing/" + name.raw)};
      RunResult const r = runProgram(work(), options);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST_F(EscapedNamesTest, WarningsAndRefusalsNameTheFileEscaped) {
  std::string const records =
      recordLine("2000001", "Ana", "Rua 1", '1') + "\n\nnot loaded\n";
  writeFile(query_file(), "1 1\n");
  for (Name const& name : kNames) {
    SCOPED_TRACE(name.what);
    fs::path const file = root_ / name.raw;
    writeFile(file, records);
    std::string const arg = "--students=../" + name.raw;
    std::string const shown = "../" + name.shown;
    {
      SCOPED_TRACE("lines after the empty line");
      RunOptions options;
      options.args = {arg};
      RunResult const r = runProgram(work(), options);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "acesso-direto: " + shown +
                           ":2: the records end at this empty line; 1 line "
                           "after it is not loaded\n");
    }
    {
      SCOPED_TRACE("the data file is the student file");
      RunOptions options;
      options.args = {arg, "--data=../" + name.raw};
      RunResult const r = runProgram(work(), options);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "acesso-direto: the data file " + shown +
                           " is the same file as the student file " + shown +
                           "\n");
    }
    {
      SCOPED_TRACE("standard output is the student file");
      RunOptions options;
      options.args = {arg};
      options.stdout_path = file.string();
      // An open that truncates would empty the student file before the program could compare the
      // two, and the check of its contents below would fail.
      options.stdout_append = true;
      RunResult const r = runProgram(work(), options);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "acesso-direto: " + shown + ": input file is output file\n");
    }
    // Neither the warning nor the two refusals may change the file.
    EXPECT_EQ(readFile(file), records);
    fs::remove(file);
  }
}

}  // namespace

}  // namespace acesso
