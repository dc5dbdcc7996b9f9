// SPDX-License-Identifier: MIT
#include "app/argument_rules.h"

#include <algorithm>
#include <utility>

#include "io/escape.h"

namespace acesso {

void configureApp(CLI::App* app) {
  app->set_help_flag();
  app->allow_extras();
  app->allow_windows_style_options(false);
}

CLI::Option* addFlag(CLI::App* app, std::string const& name) {
  return app->add_flag(name)->multi_option_policy(
      CLI::MultiOptionPolicy::Throw);
}

CLI::Option* addValueOption(CLI::App* app, std::string const& name,
                            std::function<void(std::string const&)> take) {
  auto const callback = [take = std::move(take)](CLI::results_t const& values) {
    take(values.empty() ? std::string() : values[0]);
    return true;
  };
  return app->add_option(name, callback)
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void refuse(std::string const& problem) { throw CLI::ValidationError(problem); }

namespace {

// The arguments of argv[1..argc-1] as app is to read them (see
// parseArguments); a flag given a value is the problem in *problem.
std::vector<std::string> spellArguments(CLI::App const& app, int argc,
                                        char const* const* argv,
                                        std::string* problem) {
  std::vector<std::string> arguments;
  bool after_separator = false;
  for (int i = 1; i < argc; ++i) {
    std::string const argument = argv[i];
    std::size_t const equals = argument.find('=');
    // No short option takes a value, so '=' after one ("-q=1", also in a
    // group such as "-qh=1") is refused here as written; CLI11 would
    // otherwise split it into the group's letters and an option "-=1".
    if (!after_separator && equals != std::string::npos && equals > 1 &&
        argument[0] == '-' && argument[1] != '-') {
      if (problem->empty()) {
        std::string const name = argument.substr(0, equals);
        *problem = name.size() == 2 && app.get_option_no_throw(name) != nullptr
                       ? "option " + quoted(name) + " takes no value"
                       : "unknown option " + quoted(argument);
      }
      arguments.push_back(argument);
      continue;
    }
    if (after_separator || argument.rfind("--", 0) != 0 ||
        equals == std::string::npos) {
      after_separator = after_separator || argument == "--";
      arguments.push_back(argument);
      continue;
    }
    std::string const name = argument.substr(0, equals);
    CLI::Option const* const option = app.get_option_no_throw(name);
    if (option != nullptr && option->get_expected_max() == 0) {
      if (problem->empty()) {
        *problem = "option " + quoted(name) + " takes no value";
      }
    } else if (option != nullptr && equals + 1 == argument.size()) {
      arguments.push_back(name);
      arguments.emplace_back();
      continue;
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The problem that stopped app.parse, in the words that parseArguments
// gives.
std::string parseProblem(CLI::App const& app, CLI::ParseError const& error) {
  if (dynamic_cast<CLI::ValidationError const*>(&error) != nullptr) {
    return error.what();
  }
  if (dynamic_cast<CLI::ArgumentMismatch const*>(&error) != nullptr) {
    // The options are checked in order, so the first given more than once is
    // the one refused.
    for (CLI::Option const* option : app.get_options()) {
      if (option->count() > 1) {
        return "option " + quoted(option->get_name()) + " given more than once";
      }
    }
  }
  std::string problem;
  appendEscaped(&problem, error.what());
  return problem;
}

}  // namespace

std::string parseArguments(CLI::App* app, int argc, char const* const* argv) {
  std::string problem;
  std::vector<std::string> arguments =
      spellArguments(*app, argc, argv, &problem);
  if (!problem.empty()) return problem;
  // CLI11 takes such a list last argument first.
  std::reverse(arguments.begin(), arguments.end());
  try {
    app->parse(arguments);
  } catch (CLI::ParseError const& e) {
    return parseProblem(*app, e);
  }
  return "";
}

std::string quoted(std::string const& argument) {
  std::string text = "'";
  appendEscaped(&text, argument);
  return text + "'";
}

std::string takeOperands(std::vector<std::string> const& extras,
                         std::size_t most, std::vector<std::string>* operands) {
  bool after_separator = false;
  for (std::string const& extra : extras) {
    if (extra == "--" && !after_separator) {
      after_separator = true;
      continue;
    }
    if (!after_separator && extra.size() > 1 && extra[0] == '-') {
      return "unknown option " + quoted(extra);
    }
    if (operands->size() == most) return "unexpected argument " + quoted(extra);
    operands->push_back(extra);
  }
  return "";
}

std::string usageErrorLines(char const* program, std::string const& problem) {
  return std::string(program) + ": " + problem + "\nTry '" + program +
         " --help' for more information.\n";
}

}  // namespace acesso
