// SPDX-License-Identifier: MIT
// The rules that both programs' command lines follow: how an argument is
// quoted in a message, what CLI11's errors say in the programs' words, which
// arguments no option took, and the two lines of a usage error.
#ifndef ACESSO_APP_ARGUMENT_RULES_H_
#define ACESSO_APP_ARGUMENT_RULES_H_

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace acesso {

// An application that leaves the help text to the program, keeps the
// arguments that no option takes for looking at after the parse, and takes
// "/name" for a file name on Windows too.
//
// CLI11 checks each option after the scan, in the order they were added:
// first its values (CLI::Option::check), then how many times it was given
// (MultiOptionPolicy::Throw), then its callback. So a value that needs the
// count checked first is checked by the callback, and an option whose value
// may be missing takes expected(0, 1), since one that needs a value would
// stop the scan at once and so come before a problem met earlier.
void configureApp(CLI::App* app);

// A flag of *app that may be given once; CLI11 refuses a second time.
CLI::Option* addFlag(CLI::App* app, std::string const& name);

// An option of *app that takes one value, once, and passes it to take after
// the parse; CLI11 refuses a second time. Every time it is given counts, even
// with no value: take gets "" then.
CLI::Option* addValueOption(CLI::App* app, std::string const& name,
                            std::function<void(std::string const&)> take);

// Stops the parse with a problem in the program's own words, from a callback
// of addValueOption.
[[noreturn]] void refuse(std::string const& problem);

// Parses argv[1..argc-1] with *app and returns the problem that stops it, or
// "". CLI11 reads "--name=" as "--name" alone: an option that takes a value
// would take the next argument for it, and a flag would not know it was
// given one. So, up to a "--", "--name=" of an option that takes a value is
// read as "--name" and an empty value, which the option's own check refuses,
// and a flag given a value after '=', empty or not, is the problem. A
// problem that stopped CLI11 is one that refuse gave, as it is; an option
// given more than once, in the program's words; and any other in CLI11's,
// its control bytes escaped, since it may quote an argument as it is.
std::string parseArguments(CLI::App* app, int argc, char const* const* argv);

// An argument as a message shows it: quoted, its control bytes escaped.
std::string quoted(std::string const& argument);

// Takes the arguments that no option took, in order, as operands (file
// names) into *operands, at most `most` of them. Returns the problem with
// the first that cannot be taken, or "": one that looks like an option (a
// '-' and more, before any "--"), or one operand too many.
std::string takeOperands(std::vector<std::string> const& extras,
                         std::size_t most, std::vector<std::string>* operands);

// The two lines of a usage error of program, for standard error: the
// problem, then where to find the usage.
std::string usageErrorLines(char const* program, std::string const& problem);

}  // namespace acesso

#endif  // ACESSO_APP_ARGUMENT_RULES_H_
