// SPDX-License-Identifier: MIT
// ArgumentRules: a program's command line on CLI11, read as both programs
// read theirs (each option at most once, a flag never given a value, a file
// name never empty), every problem said in the program's own words, and the
// help laid out from the options' own descriptions (HelpLayout).
#ifndef ACESSO_APP_ARGUMENT_RULES_H_
#define ACESSO_APP_ARGUMENT_RULES_H_

#include <CLI/CLI.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "io/text_encoding.h"

namespace acesso {

// The texts of a help around its options, each a msgid (trNoop) that the
// help translates: usage ("%s" is the program's name) and about ("%s" is
// the help's about_value), then "Options:" and the options, then notes.
struct HelpLayout {
  char const* usage;
  char const* about;
  char const* notes;
};

class ArgumentRules {
 public:
  explicit ArgumentRules(char const* program);

  // A flag (names as CLI11 takes them: "-q,--quiet"), given at most once
  // and never with a value. description is a msgid (trNoop).
  CLI::Option* addFlag(std::string const& names, char const* description);

  // An option "--name" that takes one value, given at most once, shown in
  // the help as "--name VALUE" (value_name a msgid). After the scan take
  // gets its value, or "" when it was given without one ("--name" last, or
  // before another option); take refuses a value by calling refuse().
  // "%s" in description is the help's place for default_text.
  CLI::Option* addValueOption(std::string const& name, char const* value_name,
                              char const* description,
                              std::function<void(std::string const&)> take,
                              std::string const& default_text = "");

  // The program's one operand (FILE), optional; a second one is refused.
  void addOperand(std::string* operand);

  // The program's operands, any number of them, in order.
  void addOperands(std::vector<std::string>* operands);

  // first and second cannot be given together. When several such pairs are
  // given, the first declared is the problem.
  void exclude(CLI::Option* first, CLI::Option* second);

  // Parses argv[1..argc-1] and returns the problem that stops it, on one
  // line, any argument it quotes escaped; or "". CLI11 checks the options
  // after its scan one by one in the order they were added, each one's count
  // before its value; then the options that exclude each other; then the
  // arguments that no option took.
  std::string parse(int argc, char const* const* argv);

  // The help, translated: see HelpLayout. The options are in the order
  // they were added, their descriptions in a column after the longest
  // spelling, each line of a description under the first.
  std::string help(HelpLayout const& layout,
                   std::string const& about_value = "") const;

 private:
  struct ValueOption {
    CLI::Option* option;
    std::function<void(std::string const&)> take;
    std::string default_text;
  };

  std::string spellingProblem(int argc, char const* const* argv) const;
  std::string problemOf(CLI::ParseError const& error) const;
  std::string extrasProblem() const;
  std::string operandProblem(int argc, char const* const* argv) const;

  char const* program_;
  CLI::App app_;
  std::vector<ValueOption> value_options_;
  std::vector<std::pair<CLI::Option const*, CLI::Option const*>> exclusions_;
  std::string* operand_ = nullptr;
  std::vector<std::string>* operands_ = nullptr;
};

// Stops the parse with a problem in the program's own words, from the take
// of an ArgumentRules::addValueOption.
[[noreturn]] void refuse(std::string const& problem);

// The take of an --encoding option: the encoding named (encodingNamed) into
// *encoding, any other name refused.
std::function<void(std::string const&)> takeEncoding(Encoding* encoding);

// An argument as a message shows it: quoted, its control bytes escaped.
std::string quoted(std::string const& argument);

// The two lines of a usage error of program, for standard error: the
// problem, then where to find the usage.
std::string usageErrorLines(char const* program, std::string const& problem);

}  // namespace acesso

#endif  // ACESSO_APP_ARGUMENT_RULES_H_
