// acesso-inspect: shows a data file slot by slot, or one bucket field by
// field, and checks every slot for damage.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "escape.h"
#include "inspect.h"
#include "output_buffer.h"
#include "std_streams.h"

namespace {

constexpr char kFooter[] =
    "Exit status:\n"
    "  0  no slot has a fault and the file ends at a whole bucket\n"
    "  1  a slot has a fault, the file ends in a partial bucket, the file\n"
    "     cannot be opened or read, the bucket asked for is not in the file,\n"
    "     or standard output cannot be written\n"
    "  2  a usage error; nothing is read";

// The two lines of a usage error on the error stream, the problem escaped,
// since it may quote an argument; its status.
int usageError(std::string const& problem) {
  std::string text;
  appendEscaped(&text, problem);
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
               kInspectName, text.c_str(), kInspectName);
  return 2;
}

// The bucket number that text gives, from 1: decimal digits only, up to the
// largest 64-bit signed value, which no file reaches. Otherwise false, with
// the problem in *problem.
bool parseBucket(std::string const& text, std::uint64_t* bucket,
                 std::string* problem) {
  constexpr std::uint64_t kLargest = 9223372036854775807u;
  bool const negative = !text.empty() && text[0] == '-';
  std::string_view digits(text);
  if (negative) digits.remove_prefix(1);
  if (digits.empty() ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    *problem = "--bucket: not a whole number: " + text;
    return false;
  }
  if (negative || digits.find_first_not_of('0') == std::string_view::npos) {
    *problem = "--bucket: bucket numbers start at 1";
    return false;
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned const digit = static_cast<unsigned>(c - '0');
    if (value > (kLargest - digit) / 10) {
      *problem = "--bucket: too large: " + text;
      return false;
    }
    value = value * 10 + digit;
  }
  *bucket = value;
  return true;
}

}  // namespace

// Memory that cannot be had ends the run as a failure.
int main(int argc, char** argv) try {
  prepareStandardStreams();
  InspectOptions options;
  std::string bucket;

  CLI::App app(
      "Shows a direct-access data file of 268-byte buckets, one row per\n"
      "slot, and checks each slot for faults.",
      kInspectName);
  app.footer(kFooter);
  app.set_version_flag("--version",
                       std::string(kInspectName) + " " + ACESSO_VERSION);
  app.add_flag("--csv", options.csv, "Write CSV (RFC 4180) instead of a table")
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->disable_flag_override();
  CLI::Option* bucket_option =
      app.add_option("--bucket", bucket,
                     "Show only bucket N (from 1), field by field")
          ->type_name("N")
          ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  app.add_option("FILE", options.path, "The data file")->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (CLI::CallForHelp const&) {
    std::fputs(app.help().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (CLI::CallForVersion const&) {
    std::printf("%s\n", app.version().c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (CLI::ParseError const& e) {
    return usageError(e.what());
  }
  std::string problem;
  if (bucket_option->count() != 0 &&
      !parseBucket(bucket, &options.bucket, &problem)) {
    return usageError(problem);
  }

  OutputBuffer out(stdout);
  return runInspect(options, out, stderr);
} catch (std::bad_alloc const&) {
  std::fprintf(stderr, "%s: out of memory\n", kInspectName);
  return 1;
}
