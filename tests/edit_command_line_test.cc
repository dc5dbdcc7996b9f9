// SPDX-License-Identifier: MIT
#include "app/edit_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acesso {

namespace {

using Action = EditCommandLine::Action;
using Command = EditOptions::Command;

// Runs the parser on args as a shell would pass them, with a program name in front. The pointers
// in argv lead into the strings of args, which is taken by value and so lives until the return. No
// null pointer follows the last one, so the count alone marks the end.
EditCommandLine parse(std::vector<std::string> args) {
  // This must come before any c_str() is taken: the insertion moves the strings, and pointers
  // taken earlier could be left dangling.
  args.insert(args.begin(), "acesso-edit");
  std::vector<char const*> argv;
  for (std::string const& a : args) argv.push_back(a.c_str());
  return parseEditCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(EditCommandLineTest, CommandsOperandsAndTheDataFile) {
  struct Case {
    std::vector<std::string> args;
    Command command;
    // Rows without --data expect the default path; the others give it in either spelling, before
    // or after the command.
    std::string data;
    // What is left once the slot and bucket are taken out: "change 3 12 line" gives slot 3, bucket
    // 12 and the one operand "line".
    std::vector<std::string> operands;
    // Zero where the command takes no address, but also a value that parses: "release 0 0" is
    // accepted here, so the parser does not hold slots to a valid range.
    std::int64_t slot;
    std::int64_t bucket;
  } const cases[] = {
      {{"find", "2021001"},
       Command::kFind,
       "../AcessoDireto.dsk",
       {"2021001"},
       0,
       0},
      {{"--data", "t.dsk", "find", "1", "2"},
       Command::kFind,
       "t.dsk",
       {"1", "2"},
       0,
       0},
      {{"find", "1", "--data=t.dsk"}, Command::kFind, "t.dsk", {"1"}, 0, 0},
      {{"add", "-"}, Command::kAdd, "../AcessoDireto.dsk", {"-"}, 0, 0},
      // After "--", a record line may begin with '-'.
      {{"add", "--", "-1 line"},
       Command::kAdd,
       "../AcessoDireto.dsk",
       {"-1 line"},
       0,
       0},
      {{"change", "3", "12", "line"},
       Command::kChange,
       "../AcessoDireto.dsk",
       {"line"},
       3,
       12},
      {{"release", "2", "2147483647"},
       Command::kRelease,
       "../AcessoDireto.dsk",
       {},
       2,
       2147483647},
      {{"release", "0", "0"},
       Command::kRelease,
       "../AcessoDireto.dsk",
       {},
       0,
       0},
  };
  for (Case const& c : cases) {
    EditCommandLine const line = parse(c.args);
    // Reading args[0] needs a row with at least one argument, which each row of this table has.
    SCOPED_TRACE(c.args[0] + " ... " + line.problem);
    // A row that fails to parse ends the test, as its options would mean nothing.
    ASSERT_EQ(line.action, Action::kRun);
    EXPECT_EQ(line.options.command, c.command);
    EXPECT_EQ(line.options.data, c.data);
    EXPECT_EQ(line.options.operands, c.operands);
    EXPECT_EQ(line.options.slot, c.slot);
    EXPECT_EQ(line.options.bucket, c.bucket);
  }
}

// The order of the arguments does not decide: "--version -h" gives help, and "--help erase" gives
// the error.
TEST(EditCommandLineTest, UsageErrorsComeBeforeHelpAndHelpBeforeVersion) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // Empty where only the action is compared, as for --data given twice.
    std::string problem;
  } const cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"--version", "-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--help", "erase"},
       Action::kUsageError,
       "unknown command 'erase'; the commands are find, add, change and "
       "release"},
      {{"find"},
       Action::kUsageError,
       "wrong number of operands for 'find'; see --help"},
      {{"change", "1", "1"},
       Action::kUsageError,
       "wrong number of operands for 'change'; see --help"},
      {{"release", "1", "1", "1"},
       Action::kUsageError,
       "wrong number of operands for 'release'; see --help"},
      {{"release", "1x", "1"},
       Action::kUsageError,
       "'1x' is not a whole number"},
      {{"release", "1", "-2147483649"},
       Action::kUsageError,
       "unknown option '-2147483649'"},
      {{"release", "--", "1", "2147483648"},
       Action::kUsageError,
       "'2147483648' is a number outside the 32-bit range"},
      {{"--data", "a", "--data", "b", "find", "1"}, Action::kUsageError, ""},
      {{"--data=", "find", "1"},
       Action::kUsageError,
       "option '--data' needs a file name"},
      {{},
       Action::kUsageError,
       "a command is needed: find, add, change or release"},
  };
  for (Case const& c : cases) {
    EditCommandLine const line = parse(c.args);
    SCOPED_TRACE(line.problem);
    EXPECT_EQ(line.action, c.action);
    if (!c.problem.empty()) {
      EXPECT_EQ(line.problem, c.problem);
    }
  }
}

}  // namespace
}  // namespace acesso
