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
std::string parse(std::vector<std::string> const& args) {
  CLI::App app;
  configureApp(&app);
  std::string first;
  std::string second;
  addValueOption(&app, "--first", [&first](std::string const& value) {
    if (value.empty()) refuse("option '--first' needs a value");
    if (value == "bad") refuse("option '--first' refuses " + quoted(value));
    first = value;
  });
  addValueOption(&app, "--second", [&second](std::string const& value) {
    if (value.empty()) refuse("option '--second' needs a value");
    second = value;
  });
  addFlag(&app, "--one");
  addFlag(&app, "-t,--two");
  std::vector<char const*> argv = {"program"};
  for (std::string const& arg : args) argv.push_back(arg.c_str());
  std::string const problem =
      parseArguments(&app, static_cast<int>(argv.size()), argv.data());
  if (!problem.empty()) return problem;
  return first + "|" + second;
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
      // A value given to a flag is found before the parse.
      {{"--first", "--one="}, "option '--one' takes no value"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(parse(c.args), c.result);
  }
}

}  // namespace

}  // namespace acesso
