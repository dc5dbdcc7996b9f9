// SPDX-License-Identifier: MIT
// The warnings about input that the run leaves unread, from the built
// program run in a temporary tree: one line each on standard error, with the
// file as it was named and the line from 1; the status and standard output
// stay those of the same run without the unread part.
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

// Builds student and query files as strings, runs the program on them in a fresh temporary tree
// and compares its output with exact text. The tables pair an input with the warnings it must
// cause, and most go through one helper that writes the files and returns the run's result. The
// line numbers expected in the warnings follow from how the inputs are put together, so a changed
// input needs its numbers worked out again.
std::string students(int count, char const* end = "\n") {
  std::string file;
  for (int n = 1; n <= count; ++n) {
    // The remainder keeps the number at seven digits, the width of its column. Numbers repeat
    // after ten records.
    file +=
        recordLine("100000" + std::to_string(n % 10), "Nome", "Rua", '1') + end;
  }
  return file;
}

// Runs the program in work, one level below its input files, and returns what it printed. The tree
// is removed on return, so a test can look only at the result.
RunResult run(std::string const& student_file, std::string const& query_file,
              std::vector<std::string> args = {}) {
  TempDir root;
  fs::create_directory(root / "work");
  writeFile(root / "TORVA32.txt", student_file);
  writeFile(root / "TORVA33.TXT", query_file);
  // The same bytes also go under two other names, for runs that name their files by option. Only
  // the name in a warning then tells which file was read.
  writeFile(root / "alunos.txt", student_file);
  writeFile(root / "consultas.txt", query_file);
  RunOptions options;
  options.args = std::move(args);
  return runProgram(root / "work", options);
}

// What a warning starts with when no option names the file; the line number comes next.
std::string const kQueries = "acesso-direto: ../TORVA33.TXT:";
std::string const kStudents = "acesso-direto: ../TORVA32.txt:";

TEST(WarningsTest, QueryFileLeftUnread) {
  std::string const many_lines(70000, '\n');  // past a read block
  struct Case {
    char const* what;
    std::string queries;
    // All of standard error, so an empty string demands that there be no warning.
    std::string err;
  } const cases[] = {
      {"text", "1 1\n3 1\nfoo 2 2\n",
       kQueries + "3: reading stops at 'foo': not an integer\n"},
      {"text right after a number", "1 1\n3 1x\n",
       kQueries + "2: reading stops at 'x': not an integer\n"},
      {"above the 32-bit range", "1 1\n\n2147483648 1\n",
       kQueries + "3: reading stops at '2147483648': a number outside the "
                  "32-bit range\n"},
      {"below the 32-bit range", "1 1 -2147483649",
       kQueries + "1: reading stops at '-2147483649': a number outside the "
                  "32-bit range\n"},
      {"control bytes and a backslash", "1 1\r\n\x1b[31m\\\x7f\r\n",
       kQueries +
           "2: reading stops at '\\x1b[31m\\x5c\\x7f': not an integer\n"},
      {"an item cut at 32 bytes", "1 1 " + std::string(40, 'q') + "\n",
       kQueries + "1: reading stops at '" + std::string(32, 'q') +
           "'...: not an integer\n"},
      {"UTF-8 as it is", "1 1 a\xc3\xa7\xc3\xa3o",
       kQueries + "1: reading stops at 'a\xc3\xa7\xc3\xa3o': not an integer\n"},
      {"a single number", "1 1\n3\n\n\n",
       kQueries + "2: a single number at the end has no pair and is ignored\n"},
      {"a single number far down", "1 1" + many_lines + "3 1\n2",
       kQueries + "70002: a single number at the end has no pair and is "
                  "ignored\n"},
      {"text far down", "1 1" + many_lines + "fim",
       kQueries + "70001: reading stops at 'fim': not an integer\n"},
      {"nothing unread", "1 1\n3 1\n\n", ""},
  };
  // Every case lists bucket 1, slot 1 first.
  auto text = [](int n) {
    // The echo of a record: the name and the address padded to 32 characters, 4 + 28 and 3 + 29,
    // with a space between fields.
    return "100000" + std::to_string(n) + " Nome" + std::string(28, ' ') +
           " Rua" + std::string(29, ' ') + " 1";
  };
  std::string const listing = text(1) + "\n" + text(2) + "\n" + text(3) +
                              "\n\nBucket 1 \t Slot 1 \n" + text(1) + " \n";
  // The item named starts where the number before it ends: in "3 1x" the 1 is read and only 'x' is
  // reported. It stops at white space, and a backslash is escaped too, so that it can't be taken
  // for the start of an escape.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult const r = run(students(3), c.queries);
    EXPECT_EQ(r.status, 0);
    // Only the start is compared, because the cases differ in the queries that follow the first.
    EXPECT_EQ(r.out.substr(0, listing.size()), listing);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(WarningsTest, StudentLinesAfterTheEmptyLine) {
  struct Case {
    char const* what;
    std::string students;
    std::string err;
  } const cases[] = {
      {"lines after it", students(3) + "\n" + students(2) + "\n\n",
       kStudents + "4: the records end at this empty line; 2 lines after it "
                   "are not loaded\n"},
      {"one line after it, CR LF", students(2, "\r\n") + "\r\n" + students(1),
       kStudents + "3: the records end at this empty line; 1 line after it is "
                   "not loaded\n"},
      {"empty lines between the rest",
       "\n\n" + students(1) + "\n" + students(1),
       kStudents + "1: the records end at this empty line; 2 lines after it "
                   "are not loaded\n"},
      {"trailing empty lines", students(3) + "\n\n\r\n\n", ""},
      {"one trailing empty line", students(3) + "\n", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult const r = run(c.students, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

// Record lines whose columns cannot hold what was meant load as their
// columns say, with one warning each, in line order, up to ten of them.
TEST(WarningsTest, StudentLinesWithAFault) {
  std::string const good = students(1);
  std::string no_digit = good;
  // Columns count from 0: 7 for the number, 32 for the name and 32 for the address put the period
  // at 71.
  no_digit[71] = 'x';
  // 21 characters before the line feed, with the first tab at column 7, where the name starts.
  std::string const tabs = "3000004\tDiego\tRua D\t4\n";
  // Both faults of the line share one warning.
  std::string const tab_said =
      ": a tab in column 7: the fields are fixed columns of characters, not "
      "separated by tabs; only 21 characters: the fields from column 21 on "
      "load empty\n";
  std::string const period_said =
      ": the period column (71) holds 'x', not a digit: the period loads "
      "as 0\n";
  std::string many;
  std::string many_said;
  for (int n = 1; n <= 13; ++n) {
    many += good + tabs;
    if (n <= 10) many_said += kStudents + std::to_string(2 * n) + tab_said;
  }
  many_said +=
      "acesso-direto: ../TORVA32.txt: 3 more lines after line 20 "
      "have faults of their columns or their text\n";
  struct Case {
    char const* what;
    std::string students;
    std::string err;
  } const cases[] = {
      {"a tab", good + tabs + good, kStudents + "2" + tab_said},
      {"no digit in the period column", no_digit + good,
       kStudents + "1" + period_said},
      {"CR LF lines", no_digit.substr(0, 72) + "\r\n" + tabs,
       kStudents + "1" + period_said + kStudents + "2" + tab_said},
      {"good lines, and one that ends before the period column",
       good + good.substr(0, 71) + "\n" + good, ""},
      {"more than ten", many, many_said},
      {"before the empty line, not after it", tabs + "\n" + tabs,
       kStudents + "1" + tab_said + kStudents +
           "2: the records end at this empty line; 1 line after it is not "
           "loaded\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The same input without the echo: the warnings must not depend on it.
    RunResult const quiet = run(c.students, "", {"--quiet"});
    RunResult const r = run(c.students, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    // The echo is that of the columns, as the model cuts them.
    std::string echo;
    for (ModelRecord const& record : modelRecords(c.students)) {
      echo += modelText(record) + "\n";
    }
    EXPECT_EQ(r.out, echo + "\n");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "\n");
    EXPECT_EQ(quiet.err, c.err);
  }
}

// Where standard output and standard error are one file, each warning
// follows the echo of its line; from standard input the file is named so.
TEST(WarningsTest, StudentLineWarningsFollowTheirEcho) {
  std::string const tabs = "3000004\tDiego\tRua D\t4\n";
  std::string const said =
      ": a tab in column 7: the fields are fixed columns of characters, not "
      "separated by tabs; only 21 characters: the fields from column 21 on "
      "load empty\n";
  std::string const file = students(1) + tabs + students(1) + tabs;
  std::string const one = students(1);
  // The record cut at columns 7, 39 and 71, with a space between fields.
  std::string const one_echo = one.substr(0, 7) + " " + one.substr(7, 32) +
                               " " + one.substr(39, 32) + " 1\n";
  // The name column takes everything after the number, tabs included. The address is empty, hence
  // the two spaces, and the missing period shows as 0.
  std::string const tab_echo = "3000004 \tDiego\tRua D\t4  0\n";
  struct Case {
    char const* what;
    std::vector<std::string> args;
    std::string input;
    std::string name;
  } const cases[] = {
      {"the student file", {}, "", "../TORVA32.txt"},
      {"standard input", {"--students", "-"}, file, "standard input"},
  };
  // In the second case the student file holds the same bytes as standard input, so the name in the
  // warning is what tells the two apart.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    fs::create_directory(root / "work");
    writeFile(root / "TORVA32.txt", file);
    writeFile(root / "TORVA33.TXT", "");
    RunOptions options;
    options.args = c.args;
    options.input = c.input;
    // With both streams in one file, r.out shows the order in which echoes and warnings were
    // written. An echo still held in a buffer when its warning goes out would land after it.
    options.stderr_to_stdout = true;
    RunResult const r = runProgram(root / "work", options);
    std::string const warning = "acesso-direto: " + c.name + ":";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, one_echo + tab_echo + warning + "2" + said + one_echo +
                         tab_echo + warning + "4" + said + "\n");
  }
}

TEST(WarningsTest, NameTheFilesAsGiven) {
  // One option takes its value after an equals sign, the other as the next argument. The default
  // files hold the same bytes, so a run that ignored the options would differ only in the names it
  // prints.
  RunResult const r =
      run(students(1) + "\n" + students(1), "1 1 2",
          {"--students=../alunos.txt", "--queries", "../consultas.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "acesso-direto: ../alunos.txt:2: the records end at this empty "
            "line; 1 line after it is not loaded\n"
            "acesso-direto: ../consultas.txt:1: a single number at the end "
            "has no pair and is ignored\n");
}

}  // namespace

}  // namespace acesso
