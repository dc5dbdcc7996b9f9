// SPDX-License-Identifier: MIT
// filledText: a whole sentence, translated first, with its placeholders
// {1}, {2}, ... then filled, so that a translator moves them as the
// language needs.
#ifndef ACESSO_IO_FILLED_TEXT_H_
#define ACESSO_IO_FILLED_TEXT_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace acesso {

// pattern with each "{N}" (N from 1 to 9) replaced by the N-th of values;
// a placeholder without its value stays as it is.
inline std::string filledText(std::string_view pattern,
                              std::initializer_list<std::string_view> values) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      std::size_t const n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < values.size()) {
        text += *(values.begin() + n);
        i += 2;
        continue;
      }
    }
    text += pattern[i];
  }
  return text;
}

}  // namespace acesso

#endif  // ACESSO_IO_FILLED_TEXT_H_
