// SPDX-License-Identifier: MIT
#include "app/argument_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace acesso {

namespace {

// Parses args with an application of two value options, then two flags, as
// the programs build theirs, and returns the problem, or "" and the values
// taken as "first|second".
struct Values {
  std::string first;
  std::string second;
};

// The rules of a program with the options that parse() describes, setting
// *values.
void declare(ArgumentRules* rules, Values* values) {
  rules->addValueOption(
      "--first", "VALUE", "the first value,\non two lines (default: %s)",
      [values](std::string const& value) {
        if (value.empty()) refuse("option '--first' needs a value");
        if (value == "bad") refuse("option '--first' refuses " + quoted(value));
        values->first = value;
      },
      "none");
  rules->addValueOption("--second", "X", "the second value",
                        [values](std::string const& value) {
                          if (value.empty()) {
                            refuse("option '--second' needs a value");
                          }
                          values->second = value;
                        });
  rules->addFlag("--one", "the first flag");
  rules->addFlag("-t,--two", "the second flag");
}

std::string parse(std::vector<std::string> const& args) {
  ArgumentRules rules("program");
  Values values;
  declare(&rules, &values);
  std::vector<char const*> argv = {"program"};
  for (std::string const& arg : args) argv.push_back(arg.c_str());
  std::string const problem =
      rules.parse(static_cast<int>(argv.size()), argv.data());
  if (!problem.empty()) return problem;
  return values.first + "|" + values.second;
}

// Each option's problems come in the order the options were added, its count
// before its value, whatever the order of the arguments.
TEST(ArgumentRulesTest, ProblemsComeOptionByOption) {
  struct Case {
    std::vector<std::string> args;
    std::string result;
  } const cases[] = {
      {{"--first", "a", "--second=b"}, "a|b"},
      {{"--first=-x"}, "-x|"},
      {{"--first"}, "option '--first' needs a value"},
      {{"--first="}, "option '--first' needs a value"},
      {{"--first=", "b"}, "option '--first' needs a value"},
      {{"--first", "--second", "b"}, "option '--first' needs a value"},
      {{"--first", "bad"}, "option '--first' refuses 'bad'"},
      {{"--first", "bad", "--first", "a"},
       "option '--first' given more than once"},
      {{"--first", "a", "--first=bad"},
       "option '--first' given more than once"},
      {{"--one", "--one", "--first"}, "option '--first' needs a value"},
      {{"--two", "-t", "--second="}, "option '--second' needs a value"},
      {{"--one", "--one", "-t", "-t"}, "option '--one' given more than once"},
      {{"-t", "--two"}, "option '--two' given more than once"},
      // What follows '=' is judged as written, before the options' turns.
      {{"--first", "--one="}, "option '--one' takes no value"},
      {{"--one", "--one", "--two=x"}, "option '--two' takes no value"},
      {{"-t=", "--first="}, "option '-t' takes no value"},
      {{"--one", "--one", "--second="}, "option '--second' needs a value"},
      {{"--second=", "--first", "a"}, "option '--second' needs a value"},
      {{"--", "--one=1"}, "unexpected argument '--one=1'"},
      {{"--second=y", "-to"}, "unknown option '-o'"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(parse(c.args), c.result);
  }
}

// The help puts every option's description in one column after the longest
// spelling, a description's further lines under its first, and the default
// in the place that its description gives.
TEST(ArgumentRulesTest, HelpLaysOutTheOptions) {
  ArgumentRules rules("program");
  Values values;
  declare(&rules, &values);
  std::string const help = rules.help(
      {"Usage: %s [OPTION]...", "Does %s.\n", "Notes.\n"}, "little");
  EXPECT_EQ(help,
            "Usage: program [OPTION]...\n"
            "Does little.\n"
            "\n"
            "Options:\n"
            "  --first VALUE  the first value,\n"
            "                 on two lines (default: none)\n"
            "  --second X     the second value\n"
            "  --one          the first flag\n"
            "  -t, --two      the second flag\n"
            "\n"
            "Notes.\n");
}

}  // namespace

}  // namespace acesso
