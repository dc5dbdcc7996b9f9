// SPDX-License-Identifier: MIT
// The temporary tree that the program runs in when it has no arguments:
// <root>/work is its working directory, so its "../" files are
// <root>/TORVA32.txt, <root>/AcessoDireto.dsk and <root>/TORVA33.TXT.
#ifndef ACESSO_TESTS_PROGRAM_TREE_H_
#define ACESSO_TESTS_PROGRAM_TREE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "test_files.h"

namespace acesso {

class ProgramTree : public ::testing::Test {
 public:
  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path student_file() const { return root_ / "TORVA32.txt"; }
  std::filesystem::path data_file() const { return root_ / "AcessoDireto.dsk"; }
  std::filesystem::path query_file() const { return root_ / "TORVA33.TXT"; }

  void SetUp() override { std::filesystem::create_directory(work()); }

 protected:
  TempDir root_;
};

// The names in dir, leaving out the runner's stream directories (".io-"
// and the working directory's name), which it makes beside the working
// directory of each run.
inline std::set<std::string> namesIn(std::filesystem::path const& dir) {
  std::set<std::string> names;
  for (std::filesystem::directory_entry const& entry :
       std::filesystem::directory_iterator(dir)) {
    std::string const name = entry.path().filename().string();
    if (name.rfind(".io-", 0) != 0) names.insert(name);
  }
  return names;
}

// What a tree's root holds when a run has left nothing beside its three
// files.
inline std::set<std::string> threeFiles() {
  return {"AcessoDireto.dsk", "TORVA32.txt", "TORVA33.TXT", "work"};
}

}  // namespace acesso

#endif  // ACESSO_TESTS_PROGRAM_TREE_H_
