// SPDX-License-Identifier: MIT
#include "app/inspect_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acesso {

namespace {

using Action = InspectCommandLine::Action;

// The program name goes in before any pointer is taken, since a later insert could move the
// strings and leave argv pointing at old storage. No null pointer follows the last argument, so
// argc alone marks the end. The strings die when this returns, and the tests read the result after
// that, so it must hold no pointer into them.
InspectCommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "acesso-inspect");
  std::vector<char const*> argv;
  for (std::string const& a : args) argv.push_back(a.c_str());
  return parseInspectCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Options count on either side of the file name, and "--" makes what follows a file name even if
// it looks like an option. Without a name the path is the default one; "-" is kept as it is.
// Bucket digits are read as decimal, so "0012" is 12, and 9223372036854775807, which is 2^63 - 1,
// is the largest number taken.
TEST(InspectCommandLineTest, OptionsAndFile) {
  using Form = InspectOptions::Form;
  struct Case {
    std::vector<std::string> args;
    std::string path;
    Form form;
    // 0 when no bucket was asked for; the option itself refuses 0, so the two cannot be confused.
    std::uint64_t bucket;
  } const cases[] = {
      {{}, "../AcessoDireto.dsk", Form::kTable, 0},
      {{"data.dsk"}, "data.dsk", Form::kTable, 0},
      {{"--csv", "data.dsk"}, "data.dsk", Form::kCsv, 0},
      {{"data.dsk", "--csv"}, "data.dsk", Form::kCsv, 0},
      {{"--bucket", "7"}, "../AcessoDireto.dsk", Form::kTable, 7},
      {{"--bucket=0012", "--csv"}, "../AcessoDireto.dsk", Form::kCsv, 12},
      {{"--bucket", "9223372036854775807"},
       "../AcessoDireto.dsk",
       Form::kTable,
       9223372036854775807u},
      {{"-"}, "-", Form::kTable, 0},
      {{"/data.dsk"}, "/data.dsk", Form::kTable, 0},
      {{"--", "--csv"}, "--csv", Form::kTable, 0},
      {{"--map"}, "../AcessoDireto.dsk", Form::kMap, 0},
      {{"-", "--map", "--bucket=3"}, "-", Form::kMap, 3},
      {{"--", "--map"}, "--map", Form::kTable, 0},
  };
  for (Case const& c : cases) {
    InspectCommandLine const line = parse(c.args);
    SCOPED_TRACE(c.path);
    // On a failure the problem text shows why the parser refused the arguments.
    EXPECT_EQ(line.action, Action::kRun) << line.problem;
    EXPECT_EQ(line.options.path, c.path);
    EXPECT_EQ(line.options.form, c.form);
    EXPECT_EQ(line.options.bucket, c.bucket);
  }
}

// An error wins even when it comes after "--help", so the parser cannot stop at the first help
// option it meets. A conflict with "--map" names "--map" last, whichever option came first. The
// number 18446744073709551616 is 2^64, which would wrap to 0 in 64 bits, so the size must be
// checked before the value wraps.
TEST(InspectCommandLineTest, UsageErrorsComeBeforeHelpAndHelpBeforeVersion) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    // The exact message, or empty when the action is no usage error.
    std::string problem;
  } const cases[] = {
      {{"--help"}, Action::kHelp, ""},
      {{"-h", "--version"}, Action::kHelp, ""},
      {{"--version", "x.dsk"}, Action::kVersion, ""},
      {{"--help", "--bogus"}, Action::kUsageError, "unknown option '--bogus'"},
      {{"-x"}, Action::kUsageError, "unknown option '-x'"},
      {{"-h=1"}, Action::kUsageError, "option '-h' takes no value"},
      {{"-hx=1"}, Action::kUsageError, "unknown option '-hx=1'"},
      {{"a", "b"}, Action::kUsageError, "unexpected argument 'b'"},
      {{"--csv", "--csv"},
       Action::kUsageError,
       "option '--csv' given more than once"},
      {{"--csv=false"}, Action::kUsageError, "option '--csv' takes no value"},
      {{"--map", "--map"},
       Action::kUsageError,
       "option '--map' given more than once"},
      {{"--map=1"}, Action::kUsageError, "option '--map' takes no value"},
      {{"--csv", "--map"},
       Action::kUsageError,
       "option '--csv' cannot be given with '--map'"},
      {{"--map", "--faults", "--help"},
       Action::kUsageError,
       "option '--faults' cannot be given with '--map'"},
      {{"--bucket"},
       Action::kUsageError,
       "option '--bucket' needs a bucket number"},
      {{"--bucket="},
       Action::kUsageError,
       "option '--bucket' needs a bucket number"},
      {{"--bucket", "2", "--bucket=3"},
       Action::kUsageError,
       "option '--bucket' given more than once"},
      {{"--bucket", "+2"},
       Action::kUsageError,
       "option '--bucket' needs a whole number, not '+2'"},
      {{"--bucket", " 2"},
       Action::kUsageError,
       "option '--bucket' needs a whole number, not ' 2'"},
      {{"--bucket", "2e3"},
       Action::kUsageError,
       "option '--bucket' needs a whole number, not '2e3'"},
      {{"--bucket", "000"},
       Action::kUsageError,
       "option '--bucket': bucket numbers start at 1"},
      {{"--bucket=-5"},
       Action::kUsageError,
       "option '--bucket': bucket numbers start at 1"},
      {{"--bucket", "9223372036854775808"},
       Action::kUsageError,
       "option '--bucket': '9223372036854775808' is too large"},
      {{"--bucket", "18446744073709551616"},
       Action::kUsageError,
       "option '--bucket': '18446744073709551616' is too large"},
  };
  for (Case const& c : cases) {
    InspectCommandLine const line = parse(c.args);
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.problem, c.problem);
  }
}

// Control bytes are shown as \x and two hex digits, in option names, file names and values alike.
// Written raw, the first argument would set a terminal's title, and the line feed in the second
// would split the message over two lines.
TEST(InspectCommandLineTest, ArgumentsInProblemsAreEscaped) {
  EXPECT_EQ(parse({"--\x1b]0;x\x07"}).problem,
            "unknown option '--\\x1b]0;x\\x07'");
  EXPECT_EQ(parse({"a", "b\n"}).problem, "unexpected argument 'b\\x0a'");
  EXPECT_EQ(parse({"--bucket", "\t"}).problem,
            "option '--bucket' needs a whole number, not '\\x09'");
}

}  // namespace

}  // namespace acesso
