#include "load/distinct_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "io/escape.h"

namespace {

bool sameFile(char const* a, char const* b) {
  std::error_code ignored;  // a name without a file is no other file
  return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace

bool checkDistinctFiles(std::string const& students_path,
                        std::string const& data_path,
                        std::string const& queries_path, Console& console) {
  for (std::string const* other : {&students_path, &queries_path}) {
    if (sameFile(data_path.c_str(), other->c_str())) {
      std::string message;
      appendEscapedName(&message, data_path);
      message += ": is the same file as ";
      appendEscapedName(&message, *other);
      console.report(message.c_str());
      return false;
    }
  }
  return true;
}
