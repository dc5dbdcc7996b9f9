// countLineEnds: the number of LF bytes in a range, counted a machine word
// at a time.
#ifndef ACESSO_IO_LINE_COUNT_H_
#define ACESSO_IO_LINE_COUNT_H_

#include <cstddef>

// The LF bytes in [begin, end).
std::size_t countLineEnds(char const* begin, char const* end);

#endif  // ACESSO_IO_LINE_COUNT_H_
