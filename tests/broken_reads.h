// SPDX-License-Identifier: MIT
// Reads that fail part way through a file, as on a disk that fails after the
// first block: for tests of the readers' error paths past their first read.
#ifndef ACESSO_TESTS_BROKEN_READS_H_
#define ACESSO_TESTS_BROKEN_READS_H_

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace acesso {

// The descriptor that the next file opened gets: the lowest one free.
// -1 where descriptors cannot be told.
int nextDescriptor();

// Makes every later read through descriptor fd fail, when fd is open on the
// file at path: fd is replaced by a descriptor open for writing only, so a
// stream open on it fails its next read as the system's read does. False
// when fd does not hold that file, or where this cannot be done; the test
// then skips.
bool breakReads(int fd, std::filesystem::path const& path);

// Runs phase with its output stream the writing end of a small pipe, which
// a thread drains, and returns what came through. The phase is to open
// path among its first few files: its descriptor is one of the few from
// nextDescriptor() as of the call on. Nothing is read from the pipe but its
// first byte until the reads of path are broken (breakReads), so a phase that
// writes as it reads is stopped within the first block of its input until then;
// *broken says whether they were broken. Where pipes are not made here, and
// under ThreadSanitizer, phase does not run and *broken is false.
std::string drainWhileBreakingReads(
    std::filesystem::path const& path,
    std::function<void(std::FILE* out)> const& phase, bool* broken);

}  // namespace acesso

#endif  // ACESSO_TESTS_BROKEN_READS_H_
