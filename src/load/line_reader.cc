// SPDX-License-Identifier: MIT
#include "load/line_reader.h"

#include <algorithm>
#include <cstring>

namespace acesso {

namespace {

// The kept part of a line of length bytes at data, the LF left out: its first
// kRecordLineLength bytes, without a final CR and cut at the first NUL.
std::string_view keptPart(char const* data, std::size_t length, char last) {
  std::size_t kept = std::min(length, kRecordLineLength);
  // A final CR belongs to the line end. Past the kept columns it changes
  // nothing, so only a line that fits in them is shortened.
  if (last == '\r' && length <= kRecordLineLength) kept = length - 1;
  char const* nul = static_cast<char const*>(std::memchr(data, '\0', kept));
  if (nul != nullptr) kept = static_cast<std::size_t>(nul - data);
  return std::string_view(data, kept);
}

}  // namespace

std::string_view keptLine(char const* data, std::size_t length) {
  return keptPart(data, length, length > 0 ? data[length - 1] : '\0');
}

bool LineReader::nextHeld(std::string_view* line) {
  char const* const first = input_.begin();
  std::size_t const available = static_cast<std::size_t>(input_.end() - first);
  char const* const lf =
      static_cast<char const*>(std::memchr(first, '\n', available));
  if (lf == nullptr) return false;
  std::size_t const length = static_cast<std::size_t>(lf - first);
  input_.advance(lf + 1);
  *line = keptPart(first, length, length > 0 ? lf[-1] : '\0');
  return true;
}

bool LineReader::next(std::string_view* line) {
  // A line that ends inside the current block is returned where it lies;
  // only one that runs past the block is gathered in line_.
  if (nextHeld(line)) return true;

  std::size_t kept = 0;    // bytes of the line held in line_
  std::size_t length = 0;  // bytes of the line seen, up to the LF
  char last = '\0';        // the line's last byte before the LF
  bool ended = false;
  for (;;) {
    if (input_.begin() == input_.end() && !input_.refill()) break;
    char const* begin = input_.begin();
    char const* end = input_.end();
    char const* lf = static_cast<char const*>(
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    char const* stop = lf != nullptr ? lf : end;
    std::size_t const n = static_cast<std::size_t>(stop - begin);
    std::size_t const take = std::min(n, kRecordLineLength - kept);
    std::memcpy(line_ + kept, begin, take);
    kept += take;
    length += n;
    if (n > 0) last = stop[-1];
    if (lf != nullptr) {
      input_.advance(lf + 1);
      ended = true;
      break;
    }
    input_.advance(end);
  }
  if (!input_.status().ok()) return false;
  if (!ended && length == 0) return false;
  *line = keptPart(line_, length, last);
  return true;
}

}  // namespace acesso
