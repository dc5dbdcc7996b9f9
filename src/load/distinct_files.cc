// SPDX-License-Identifier: MIT
#include "load/distinct_files.h"

#include <string>

#include "i18n/translate.h"
#include "io/escape.h"
#include "port/file_system.h"

namespace acesso {

namespace {

bool sameFile(FileSystem& files, char const* a, char const* b) {
  if (*a == '\0' || *b == '\0') return false;  // no name, no file
  FileIdentity const one = files.identify(a);
  FileIdentity const other = files.identify(b);
  if (one.sameAs(other)) return true;
  // A name without a file is no other file.
  if (one.known || other.known) return false;
  // Neither name leads to a file yet: they are one file to be when they are
  // one path, with the links and the dots that lead there resolved.
  std::string const resolved = files.resolvedName(a);
  return !resolved.empty() && resolved == files.resolvedName(b);
}

// The line that says the data file is another's (a msgid whose two "%s"
// are the data file's name and the other's): the roles say which options
// clash.
void reportSame(std::string const& data_path, char const* sentence,
                std::string const& other, Console& console) {
  std::string data_name;
  appendEscapedName(&data_name, data_path);
  std::string other_name;
  appendEscapedName(&other_name, other);
  console.report(fill(tr(sentence), {data_name, other_name}).c_str());
}

constexpr char const* kSameAsStudents =
    trNoop("the data file %s is the same file as the student file %s");
constexpr char const* kSameAsQueries =
    trNoop("the data file %s is the same file as the query file %s");

}  // namespace

bool checkDistinctFiles(std::string const& students_path,
                        std::string const& data_path,
                        std::string const& queries_path, Console& console,
                        FileSystem& file_system) {
  struct Other {
    char const* sentence;
    std::string const& path;
  } const others[] = {{kSameAsStudents, students_path},
                      {kSameAsQueries, queries_path}};
  for (Other const& other : others) {
    if (sameFile(file_system, data_path.c_str(), other.path.c_str())) {
      reportSame(data_path, other.sentence, other.path, console);
      return false;
    }
  }
  return true;
}

bool checkQueriesAreNotData(std::string const& data_path,
                            std::string const& queries_path,
                            ReadableFile const* data_file, Console& console,
                            FileSystem& file_system) {
  // The file that the load wrote is told by what it is, wherever its name
  // has gone; by its name where the load kept no file open.
  bool const same =
      data_file != nullptr && data_file->identity().known
          ? !queries_path.empty() &&
                data_file->identity().sameAs(
                    file_system.identify(queries_path.c_str()))
          : sameFile(file_system, data_path.c_str(), queries_path.c_str());
  if (!same) return true;
  reportSame(data_path, kSameAsQueries, queries_path, console);
  return false;
}

}  // namespace acesso
