// SPDX-License-Identifier: MIT
#include "load/line_reader.h"

#include <algorithm>
#include <cstring>

namespace acesso {

bool LineReader::nextHeld(std::string_view* line) {
  char const* const first = input_.begin();
  std::size_t const available = static_cast<std::size_t>(input_.end() - first);
  char const* const lf =
      static_cast<char const*>(std::memchr(first, '\n', available));
  if (lf == nullptr) return false;
  std::size_t const length = static_cast<std::size_t>(lf - first);
  input_.advance(lf + 1);
  *line = keptLine(first, length, true, kMaxColumnBytes);
  return true;
}

bool LineReader::next(std::string_view* line) {
  // A line that ends inside the current block is returned where it lies;
  // only one that runs past the block is gathered in line_.
  if (nextHeld(line)) return true;

  std::size_t kept = 0;    // bytes of the line held in line_
  std::size_t length = 0;  // bytes of the line seen, up to the LF
  bool ended = false;
  for (;;) {
    if (input_.begin() == input_.end() && !input_.refill()) break;
    char const* begin = input_.begin();
    char const* end = input_.end();
    char const* lf = static_cast<char const*>(
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    char const* stop = lf != nullptr ? lf : end;
    std::size_t const n = static_cast<std::size_t>(stop - begin);
    std::size_t const take = std::min(n, kMaxColumnBytes - kept);
    std::memcpy(line_ + kept, begin, take);
    kept += take;
    length += n;
    if (lf != nullptr) {
      input_.advance(lf + 1);
      ended = true;
      break;
    }
    input_.advance(end);
  }
  if (!input_.status().ok()) return false;
  if (!ended && length == 0) return false;
  // line_ holds the line whole when it fits in the kept columns, and its
  // first kMaxColumnBytes bytes otherwise: all that keptLine reads.
  *line = keptLine(line_, length, true, kMaxColumnBytes);
  return true;
}

}  // namespace acesso
