/*
 * Compares the data file with each input by the file its path leads to, not by the path's text,
 * and stops at the first match, so at most one message is reported.
 */
#include "distinct_files.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool sameFile(char const* a, char const* b) {
  std::error_code ignored;  // a name without a file is no other file
  // This overload returns false on an error instead of throwing.
  return std::filesystem::equivalent(a, b, ignored);
}

}  // namespace

bool checkDistinctFiles(char const* arquivoAlunos, char const* arquivoDados,
                        char const* arquivoConsultas, Console& console) {
  for (char const* other : {arquivoAlunos, arquivoConsultas}) {
    if (sameFile(arquivoDados, other)) {
      std::string const message =
          std::string(arquivoDados) + ": is the same file as " + other;
      console.report(message.c_str());
      return false;
    }
  }
  return true;
}
