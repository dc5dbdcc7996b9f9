// Reads that fail part way through a file, as on a disk that fails after the
// first block: for tests of the readers' error paths past their first read.
#ifndef ACESSO_TESTS_BROKEN_READS_H_
#define ACESSO_TESTS_BROKEN_READS_H_

#include <filesystem>

// The descriptor that the next file opened gets: the lowest one free.
// -1 where descriptors cannot be told.
int nextDescriptor();

// Makes every later read through descriptor fd fail, when fd is open on the
// file at path: fd is replaced by a descriptor open for writing only, so a
// stream open on it fails its next read as the system's read does. False
// when fd does not hold that file, or where this cannot be done; the test
// then skips.
bool breakReads(int fd, std::filesystem::path const& path);

#endif  // ACESSO_TESTS_BROKEN_READS_H_
