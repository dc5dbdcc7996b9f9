// SPDX-License-Identifier: MIT
#include "load/distinct_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "io/escape.h"
#include "port/mapped_file.h"

namespace acesso {

namespace {

// equivalent() follows symbolic links and compares the files themselves, so a hard link to the
// data file matches under another name. On an error it gives false, and the two names then pass as
// distinct.
bool sameFile(char const* a, char const* b) {
  std::error_code ignored;  // a name without a file is no other file
  return std::filesystem::equivalent(a, b, ignored);
}

void reportSame(std::string const& data_path, std::string const& other,
                Console& console) {
  std::string message;
  appendEscapedName(&message, data_path);
  message += ": is the same file as ";
  appendEscapedName(&message, other);
  console.report(message.c_str());
}

}  // namespace

bool checkDistinctFiles(std::string const& students_path,
                        std::string const& data_path,
                        std::string const& queries_path, Console& console) {
  for (std::string const* other : {&students_path, &queries_path}) {
    if (sameFile(data_path.c_str(), other->c_str())) {
      reportSame(data_path, *other, console);
      return false;
    }
  }
  return true;
}

bool checkQueriesAreNotData(std::string const& data_path,
                            std::string const& queries_path,
                            int data_descriptor, Console& console) {
  // A descriptor of 0 or more takes precedence over data_path, so the comparison is with the file
  // that was opened, whatever data_path leads to by now. An empty name skips the comparison and
  // counts as distinct.
  std::string const written =
      data_descriptor >= 0 ? descriptorName(data_descriptor) : data_path;
  if (written.empty() || !sameFile(written.c_str(), queries_path.c_str())) {
    return true;
  }
  reportSame(data_path, queries_path, console);
  return false;
}

}  // namespace acesso
