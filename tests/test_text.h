// SPDX-License-Identifier: MIT
// Helpers for tests that build and compare the program's texts: a field
// padded to its width, a listing heading, and where two byte strings differ.
#ifndef ACESSO_TESTS_TEST_TEXT_H_
#define ACESSO_TESTS_TEST_TEXT_H_

#include <cstddef>
#include <string>

namespace acesso {

// text, padded with spaces (or cut) to width.
std::string pad(std::string text, std::size_t width);

// The listing's heading line of bucket b, slot s.
std::string heading(long long b, long long s);

// "none" when got and want are equal; otherwise the first byte where they
// differ, both lengths and the next few bytes of each, escaped, for a
// readable failure on binary data.
std::string firstDifference(std::string const& got, std::string const& want);

// bytes as a C string literal: printable ASCII as it is, the rest escaped,
// a new literal after each LF.
std::string escaped(std::string const& bytes);

}  // namespace acesso

#endif  // ACESSO_TESTS_TEST_TEXT_H_
