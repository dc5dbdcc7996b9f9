// SPDX-License-Identifier: MIT
// The temporary tree that the program runs in when it has no arguments:
// <root>/work is its working directory, so its "../" files are
// <root>/TORVA32.txt, <root>/AcessoDireto.dsk and <root>/TORVA33.TXT.
#ifndef ACESSO_TESTS_PROGRAM_TREE_H_
#define ACESSO_TESTS_PROGRAM_TREE_H_

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace acesso

#endif  // ACESSO_TESTS_PROGRAM_TREE_H_
