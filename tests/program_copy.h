// SPDX-License-Identifier: MIT
// A copy of the built program inside a test's own tree, for a case that runs
// it as another user: that user may reach the tree, though perhaps not the
// build directory (a clone under a home directory of mode 0700).
#ifndef ACESSO_TESTS_PROGRAM_COPY_H_
#define ACESSO_TESTS_PROGRAM_COPY_H_

#include <filesystem>
#include <string>

namespace acesso {

// Copies acesso-direto into dir, open to every user to read and run, and
// returns the copy's path, for RunOptions::program.
inline std::string copyProgramInto(std::filesystem::path const& dir) {
  std::filesystem::path const copy = dir / "acesso-direto";
  std::filesystem::copy_file(ACESSO_PROGRAM, copy,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy.string();
}

}  // namespace acesso

#endif  // ACESSO_TESTS_PROGRAM_COPY_H_
