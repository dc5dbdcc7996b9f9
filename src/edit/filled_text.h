// SPDX-License-Identifier: MIT
// filledText: a message translated whole, its placeholders filled after
// the translation, so that a translator works on the sentence as a whole.
#ifndef ACESSO_EDIT_FILLED_TEXT_H_
#define ACESSO_EDIT_FILLED_TEXT_H_

#include <initializer_list>
#include <string>

namespace acesso {

// text with each "%s" in turn replaced by the next of values.
inline std::string filledText(char const* text,
                              std::initializer_list<std::string> values) {
  std::string out(text);
  std::size_t from = 0;
  for (std::string const& value : values) {
    std::size_t const at = out.find("%s", from);
    if (at == std::string::npos) break;
    out.replace(at, 2, value);
    from = at + value.size();
  }
  return out;
}

}  // namespace acesso

#endif  // ACESSO_EDIT_FILLED_TEXT_H_
