#include "load/distinct_files.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool sameFile(char const* a, char const* b) {
  std::error_code ignored;  // a name without a file is no other file
  return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace

bool checkDistinctFiles(char const* students_path, char const* data_path,
                        char const* queries_path, Console& console) {
  for (char const* other : {students_path, queries_path}) {
    if (sameFile(data_path, other)) {
      std::string const message =
          std::string(data_path) + ": is the same file as " + other;
      console.report(message.c_str());
      return false;
    }
  }
  return true;
}
