// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acesso {

namespace {

using Action = CommandLine::Action;

// Builds the arguments as main receives them: the program's name first and a null pointer last,
// which the count leaves out. For {"-h"} the vector has three entries and the count is 2. The
// pointers borrow from args, which must stay alive and unchanged during the call.
CommandLine parse(std::vector<std::string> const& args) {
  std::vector<char const*> argv = {"acesso-direto"};
  for (std::string const& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(CommandLineTest, OptionsNameTheFilesAndTheFlags) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // The full set of options expected, so a row also checks that those it does not mention keep
    // their defaults.
    Options options;
  };
  Options const defaults;
  // Expected by two rows that mix "--name value" with "--name=value" and give the options in
  // different orders. The space in the first name shows that an argument is not split further.
  Options other;
  other.students = "a b/alunos.txt";
  other.data = "/tmp/x.dsk";
  other.queries = "-q";  // a name that begins with '-', given after '='
  Options no_pause;
  no_pause.pause = false;
  // Each of the two inputs may be "-" as long as the other is not; the next test has both at once,
  // which is an error.
  Options students_in;
  students_in.students = "-";
  Options queries_in;
  queries_in.queries = "-";
  Case const cases[] = {
      {{}, Action::kRun, defaults},
      {{"--"}, Action::kRun, defaults},
      {{"--students", "a b/alunos.txt", "--data=/tmp/x.dsk", "--queries=-q"},
       Action::kRun,
       other},
      {{"--queries=-q", "--students=a b/alunos.txt", "--data", "/tmp/x.dsk"},
       Action::kRun,
       other},
      {{"--no-pause"}, Action::kRun, no_pause},
      {{"--no-pause", "--"}, Action::kRun, no_pause},
      {{"-h"}, Action::kHelp, defaults},
      {{"--help"}, Action::kHelp, defaults},
      {{"--version"}, Action::kVersion, defaults},
      {{"--version", "--help"}, Action::kHelp, defaults},
      {{"--students", "-"}, Action::kRun, students_in},
      {{"--queries=-"}, Action::kRun, queries_in},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CommandLine const line = parse(c.args);
    // An empty problem is required along with the action, for the help and version rows too. Of
    // those two, help wins even when --version comes first.
    EXPECT_EQ(line.problem, "");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.options.students, c.options.students);
    EXPECT_EQ(line.options.data, c.options.data);
    EXPECT_EQ(line.options.queries, c.options.queries);
    EXPECT_EQ(line.options.pause, c.options.pause);
  }
}

// The problem names an option by its long form where it has one in the row: "-h" followed by
// "--help" reports '--help'. An empty value after '=' is an error at once and does not take the
// next argument, as "--queries=" before "q.txt" shows. Control characters come back escaped, so a
// tab reads \x09.
TEST(CommandLineTest, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } const cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--stud=a"}, "unknown option '--stud=a'"},
      {{"TORVA32.txt"}, "unexpected argument 'TORVA32.txt'"},
      {{"-"}, "unexpected argument '-'"},
      {{"/help"}, "unexpected argument '/help'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--no-pause", "a\tb\x1b"}, "unexpected argument 'a\\x09b\\x1b'"},
      {{"--students"}, "option '--students' needs a file name"},
      {{"--data="}, "option '--data' needs a file name"},
      {{"--queries", ""}, "option '--queries' needs a file name"},
      {{"--queries=", "q.txt"}, "option '--queries' needs a file name"},
      {{"--data", "-"}, "option '--data' cannot be '-' (standard input)"},
      {{"--queries=-", "--students", "-"},
       "options '--students' and '--queries' cannot both be '-' (standard "
       "input)"},
      // A value that looks like an option is not taken as the file name.
      {{"--students", "--data", "d"}, "option '--students' needs a file name"},
      {{"--data=a", "--data=b"}, "option '--data' given more than once"},
      {{"--queries", "a", "--queries", "a"},
       "option '--queries' given more than once"},
      {{"--no-pause", "--no-pause"},
       "option '--no-pause' given more than once"},
      {{"-h", "--help"}, "option '--help' given more than once"},
      {{"--no-pause=no"}, "option '--no-pause' takes no value"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"--help="}, "option '--help' takes no value"},
      // A short option is not split at '=' into its letters and "-=1".
      {{"-q=1"}, "option '-q' takes no value"},
      {{"-h="}, "option '-h' takes no value"},
      {{"-qh=1"}, "unknown option '-qh=1'"},
      {{"-x=1"}, "unknown option '-x=1'"},
      {{"--data=d", "-q=yes"}, "option '-q' takes no value"},
      // A usage error wins over --help.
      {{"--help", "extra"}, "unexpected argument 'extra'"},
  };
  for (Case const& c : cases) {
    // The rows have no label, so a failure is told apart by its printed arguments.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CommandLine const line = parse(c.args);
    // Checked on its own because "--help" before a bad argument must not leave the action at
    // kHelp.
    EXPECT_EQ(line.action, Action::kUsageError);
    EXPECT_EQ(line.problem, c.problem);
  }
}

TEST(CommandLineTest, TextsNameEveryOptionAndStatus) {
  std::string const help = helpText();
  // The spaces around 0, 1 and 2 make the search find the exit statuses as entries of their own,
  // not a digit inside a name such as TORVA32.txt.
  for (char const* word :
       {"--students FILE", "--data FILE", "--queries FILE", "--no-pause",
        "-h, --help", "--version", "../TORVA32.txt", "../AcessoDireto.dsk",
        "../TORVA33.TXT", "  0  ", "  1  ", "  2  "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Compared whole, so a change to any line of the text, or to its final newline, must be made
  // here too.
  EXPECT_EQ(versionText(),
            std::string("acesso-direto ") + ACESSO_VERSION +
                "\n"
                "Copyright (c) 2026 The acesso-direto authors\n"
                "License MIT <https://opensource.org/licenses/MIT>.\n");
  // The problem goes in as it is, between the program's name and the hint; the messages in the
  // test above therefore carry neither prefix nor newline.
  EXPECT_EQ(usageErrorText("what"),
            "acesso-direto: what\n"
            "Try 'acesso-direto --help' for more information.\n");
}

}  // namespace

}  // namespace acesso
