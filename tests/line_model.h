// SPDX-License-Identifier: MIT
// The model of the student file's line cutting, written straight from the
// file's description and sharing no code with the program: the model test
// and the line reader's fuzz target check the program against it.
#ifndef ACESSO_TESTS_LINE_MODEL_H_
#define ACESSO_TESTS_LINE_MODEL_H_

#include <cstddef>
#include <string_view>

namespace acesso {

// The line of text that starts at *pos, and *pos moved past its end: a line
// ends at LF or at the end of the text, a CR just before that end is not
// part of it, and it is cut at its first NUL. Call it while *pos <
// text.size().
inline std::string_view modelLine(std::string_view text, std::size_t* pos) {
  std::size_t lf = text.find('\n', *pos);
  if (lf == std::string_view::npos) lf = text.size();
  std::string_view line = text.substr(*pos, lf - *pos);
  *pos = lf + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.substr(0, line.find('\0'));
}

}  // namespace acesso

#endif  // ACESSO_TESTS_LINE_MODEL_H_
