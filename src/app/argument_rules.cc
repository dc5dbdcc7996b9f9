#include "app/argument_rules.h"

#include "io/escape.h"

void configureApp(CLI::App* app) {
  app->set_help_flag();
  app->allow_extras();
  app->allow_windows_style_options(false);
}

std::string quoted(std::string const& argument) {
  std::string text = "'";
  appendEscaped(&text, argument);
  return text + "'";
}

std::string parseProblem(CLI::ParseError const& error) {
  std::string problem;
  appendEscaped(&problem, error.what());
  return problem;
}

std::string checkFlag(CLI::Option const& flag) {
  std::string const name = quoted(flag.get_name());
  if (flag.count() > 1) return "option " + name + " given more than once";
  for (std::string const& value : flag.results()) {
    if (value != "true") return "option " + name + " takes no value";
  }
  return "";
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
