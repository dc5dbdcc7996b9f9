// SPDX-License-Identifier: MIT
#include "app/argument_rules.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "i18n/translate.h"
#include "io/escape.h"

namespace acesso {

namespace {

// The characters of UTF-8 text, for the help's columns.
std::size_t characters(std::string const& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
}

// The option's names as the help shows them, as in "-q, --quiet", and its
// value's name after them.
std::string spelling(CLI::Option const& option) {
  std::string text;
  for (std::string const& name : option.get_snames()) {
    text += (text.empty() ? "-" : ", -") + name;
  }
  for (std::string const& name : option.get_lnames()) {
    text += (text.empty() ? "--" : ", --") + name;
  }
  std::string const value = option.get_type_name();
  if (!value.empty()) text += std::string(" ") + tr(value.c_str());
  return text;
}

}  // namespace

ArgumentRules::ArgumentRules(char const* program)
    : program_(program), app_("", program) {
  app_.set_help_flag();
  app_.allow_windows_style_options(false);
}

CLI::Option* ArgumentRules::addFlag(std::string const& names,
                                    char const* description) {
  return app_.add_flag(names)
      ->description(description)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

CLI::Option* ArgumentRules::addValueOption(
    std::string const& name, char const* value_name, char const* description,
    std::function<void(std::string const&)> take,
    std::string const& default_text) {
  // The value is judged in the callback, which CLI11 runs after counting the
  // option, so that an option given twice is said so whatever its values;
  // CLI11's validators would run before the count. expected(0, 1): an
  // option left without its value is refused in its turn, not at once.
  auto const callback = [take](CLI::results_t const& values) {
    take(values.empty() ? std::string() : values[0]);
    return true;
  };
  CLI::Option* const option =
      app_.add_option(name, callback, description)
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
          ->type_name(value_name);
  value_options_.push_back({option, std::move(take), default_text});
  return option;
}

void ArgumentRules::addOperand(std::string* operand) {
  app_.add_option("FILE", *operand);
  operand_ = operand;
}

void ArgumentRules::addOperands(std::vector<std::string>* operands) {
  app_.add_option("OPERAND", *operands);
  operands_ = operands;
}

void ArgumentRules::exclude(CLI::Option* first, CLI::Option* second) {
  first->excludes(second);
  exclusions_.emplace_back(first, second);
}

std::string ArgumentRules::parse(int argc, char const* const* argv) {
  std::string const problem = spellingProblem(argc, argv);
  if (!problem.empty()) return problem;
  try {
    app_.parse(argc, argv);
  } catch (CLI::ParseError const& error) {
    return problemOf(error);
  }
  return operandProblem(argc, argv);
}

// CLI11 takes "-5" for an operand where no option is named -5: before a
// "--", an operand that looks like an option is one nobody knows. The
// operands after the "--" are the last ones, as many as follow it.
std::string ArgumentRules::operandProblem(int argc,
                                          char const* const* argv) const {
  std::vector<std::string> taken;
  if (operands_ != nullptr) taken = *operands_;
  CLI::Option const* const single =
      operand_ != nullptr ? app_.get_option_no_throw("FILE") : nullptr;
  if (single != nullptr && single->count() != 0) taken.push_back(*operand_);
  std::size_t after = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      after = static_cast<std::size_t>(argc - 1 - i);
      break;
    }
  }
  std::size_t const before = taken.size() > after ? taken.size() - after : 0;
  for (std::size_t i = 0; i < before; ++i) {
    if (taken[i].size() > 1 && taken[i][0] == '-') {
      return fill(tr("unknown option %s"), {acesso::quoted(taken[i])});
    }
  }
  return "";
}

// CLI11 reads "--name=" as "--name" and "--flag=value" as a flag set to
// value, so what was written after '=' is judged here, as written, up to a
// "--": a flag takes no value, not even an empty one, and a value option's
// empty value is refused by its own take. A short option with '=' ("-q=1",
// also in a group such as "-qh=1") is refused as written too: CLI11 would
// split it into its letters and an option "-=1".
std::string ArgumentRules::spellingProblem(int argc,
                                           char const* const* argv) const {
  for (int i = 1; i < argc; ++i) {
    std::string const argument = argv[i];
    if (argument == "--") break;
    std::size_t const equals = argument.find('=');
    if (argument.size() < 2 || argument[0] != '-' || equals == std::string::npos ||
        equals < 2) {
      continue;
    }
    std::string const name = argument.substr(0, equals);
    CLI::Option const* const option = app_.get_option_no_throw(name);
    bool const is_short = argument[1] != '-';
    if (option != nullptr && option->get_expected_max() == 0 &&
        (!is_short || name.size() == 2)) {
      return fill(tr("option %s takes no value"), {quoted(name)});
    }
    if (is_short) {
      return fill(tr("unknown option %s"), {quoted(argument)});
    }
    if (option == nullptr || equals + 1 != argument.size()) continue;
    for (ValueOption const& value : value_options_) {
      if (value.option != option) continue;
      try {
        value.take("");
      } catch (CLI::ValidationError const& refused) {
        return refused.what();
      }
    }
  }
  return "";
}

std::string ArgumentRules::problemOf(CLI::ParseError const& error) const {
  if (dynamic_cast<CLI::ValidationError const*>(&error) != nullptr) {
    return error.what();
  }
  std::vector<CLI::Option const*> const options =
      app_.get_options([](CLI::Option const*) { return true; });
  if (dynamic_cast<CLI::ArgumentMismatch const*>(&error) != nullptr) {
    // The options are counted in order: the first given twice is refused.
    for (CLI::Option const* option : options) {
      if (option->count() > 1) {
        return fill(tr("option %s given more than once"),
                    {quoted(option->get_name())});
      }
    }
  }
  if (dynamic_cast<CLI::ExcludesError const*>(&error) != nullptr) {
    for (auto const& [first, second] : exclusions_) {
      if (first->count() != 0 && second->count() != 0) {
        return fill(tr("option %s cannot be given with %s"),
                    {quoted(first->get_name()), quoted(second->get_name())});
      }
    }
  }
  if (dynamic_cast<CLI::ExtrasError const*>(&error) != nullptr) {
    return extrasProblem();
  }
  // No case of the programs' command lines comes here: CLI11's own words,
  // their control bytes escaped, since they may quote an argument.
  std::string problem;
  appendEscaped(&problem, error.what());
  return problem;
}

// The first argument that no option took: one that looks like an option
// (a '-' and more) before any "--", or one operand too many.
std::string ArgumentRules::extrasProblem() const {
  bool after_separator = false;
  for (std::string const& extra : app_.remaining()) {
    if (extra == "--" && !after_separator) {
      after_separator = true;
      continue;
    }
    if (!after_separator && extra.size() > 1 && extra[0] == '-') {
      return fill(tr("unknown option %s"), {quoted(extra)});
    }
    return fill(tr("unexpected argument %s"), {quoted(extra)});
  }
  return "";
}

std::string ArgumentRules::help(HelpLayout const& layout,
                                std::string const& about_value) const {
  std::vector<CLI::Option const*> const options =
      app_.get_options([](CLI::Option const* option) {
        return option->nonpositional();
      });
  std::size_t width = 0;
  for (CLI::Option const* option : options) {
    width = std::max(width, characters(spelling(*option)));
  }
  std::string text = fill(tr(layout.usage), {program_}) + "\n" +
                     fill(tr(layout.about), {about_value}) + "\n" +
                     tr("Options:") + "\n";
  for (CLI::Option const* option : options) {
    std::string default_text;
    for (ValueOption const& value : value_options_) {
      if (value.option == option) default_text = value.default_text;
    }
    std::string const name = spelling(*option);
    std::string const description =
        fill(tr(option->get_description().c_str()), {default_text});
    text += "  " + name + std::string(width + 2 - characters(name), ' ');
    for (char c : description) {
      text += c;
      if (c == '\n') text += std::string(width + 4, ' ');
    }
    text += "\n";
  }
  return text + "\n" + tr(layout.notes);
}

void refuse(std::string const& problem) { throw CLI::ValidationError(problem); }

std::function<void(std::string const&)> takeEncoding(Encoding* encoding) {
  return [encoding](std::string const& name) {
    std::optional<Encoding> const named = encodingNamed(name);
    if (!named) {
      refuse(fill(tr("option '--encoding' takes auto, utf-8, windows-1252 "
                     "(latin1, iso-8859-1) or bytes, not %s"),
                  {quoted(name)}));
    }
    *encoding = *named;
  };
}

std::string quoted(std::string const& argument) {
  std::string text = "'";
  appendEscaped(&text, argument);
  return text + "'";
}

std::string usageErrorLines(char const* program, std::string const& problem) {
  return std::string(program) + ": " + problem + "\n" +
         fill(tr("Try '%s --help' for more information."), {program}) + "\n";
}

}  // namespace acesso
