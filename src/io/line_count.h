// SPDX-License-Identifier: MIT
// countLineEnds: the number of LF bytes in a range, counted sixteen bytes
// at a time.
#ifndef ACESSO_IO_LINE_COUNT_H_
#define ACESSO_IO_LINE_COUNT_H_

#include <cstddef>

namespace acesso {

// The LF bytes in [begin, end).
std::size_t countLineEnds(char const* begin, char const* end);

}  // namespace acesso

#endif  // ACESSO_IO_LINE_COUNT_H_
