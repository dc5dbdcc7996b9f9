// SPDX-License-Identifier: MIT
#include "test_text.h"

#include <sstream>

namespace acesso {

std::string pad(std::string text, std::size_t width) {
  // Longer text is cut to the width: pad("abc", 2) gives "ab".
  text.resize(width, ' ');
  return text;
}

std::string heading(long long b, long long s) {
  return "Bucket " + std::to_string(b) + " \t Slot " + std::to_string(s) +
         " \n";
}

std::string firstDifference(std::string const& got, std::string const& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "none";
  // When one string is the start of the other, i is the length of the shorter: "ab" against "abc"
  // gives byte 2 of 2, got "" and expected "c". substr accepts a start equal to the size.
  return "at byte " + std::to_string(i) + " of " + std::to_string(got.size()) +
         " (expected " + std::to_string(want.size()) + "): got " +
         escaped(got.substr(i, 40)) + ", expected " +
         escaped(want.substr(i, 40));
}

std::string escaped(std::string const& bytes) {
  std::ostringstream out;
  out << '"';
  for (char const byte : bytes) {
    // Unsigned, so that a byte from 128 up keeps both indexes into kHex between 0 and 15.
    unsigned char const c = static_cast<unsigned char>(byte);
    if (c == '\n') {
      out << "\\n\"\n\"";
    } else if (c == '\\' || c == '"') {
      out << '\\' << c;
    } else if (c >= ' ' && c < 127) {
      out << c;
    } else {
      static char const kHex[] = "0123456789abcdef";
      // The closed and reopened quotes end the hex escape, which would otherwise take in a
      // following digit.
      out << "\\x" << kHex[c >> 4] << kHex[c & 15] << "\"\"";
    }
  }
  out << '"';
  return out.str();
}

}  // namespace acesso
