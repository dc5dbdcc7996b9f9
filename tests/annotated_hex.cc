// SPDX-License-Identifier: MIT
#include "annotated_hex.h"

#include <cstddef>
#include <sstream>
#include <stdexcept>

namespace acesso {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses one line's tokens onto bytes; returns false on a malformed token.
class LineParser {
 public:
  // Keeps a reference, so the line must outlive the parser. Call offset() before bytes(): both
  // move the same position at_ forward.
  explicit LineParser(std::string const& line) : line_(line) {}

  // The offset column, or -1 when it is missing or not hex.
  long long offset() {
    std::string const token = word();
    if (token.empty()) return -1;
    // Each digit shifts the value one hex place: "1f" gives 1, then 1 * 16 + 15 = 31.
    long long value = 0;
    for (char c : token) {
      int const digit = hexValue(c);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  // Appends straight to out, so after false it may already hold the bytes of the line's earlier
  // tokens.
  bool bytes(std::string& out) {
    for (;;) {
      skipBlanks();
      // A bar is looked for only between tokens; inside quotes it is consumed below as text.
      if (at_ == line_.size() || line_[at_] == '|') return true;
      if (line_[at_] == '"') {
        std::size_t const close = line_.find('"', at_ + 1);
        if (close == std::string::npos) return false;
        out.append(line_, at_ + 1, close - at_ - 1);
        at_ = close + 1;
        continue;
      }
      // Not empty here: the position is at neither a blank, a bar, a quote nor the end, so the
      // loop moves forward.
      std::string const token = word();
      std::size_t const star = token.find('*');
      std::size_t count = 1;
      std::string pair = token;
      if (star != std::string::npos) {
        // Without this, "*00" would pass as a count of zero and add nothing.
        if (star == 0) return false;
        count = 0;
        for (std::size_t i = 0; i < star; ++i) {
          if (token[i] < '0' || token[i] > '9') return false;
          count = count * 10 + static_cast<std::size_t>(token[i] - '0');
        }
        pair = token.substr(star + 1);
      }
      if (pair.size() != 2 || hexValue(pair[0]) < 0 || hexValue(pair[1]) < 0) {
        return false;
      }
      // "3*7e" has count 3 and pair "7e", so three bytes of 7 * 16 + 14 = 126 are added.
      out.append(count,
                 static_cast<char>(hexValue(pair[0]) * 16 + hexValue(pair[1])));
    }
  }

 private:
  void skipBlanks() {
    while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
  }
  std::string word() {
    skipBlanks();
    std::size_t const start = at_;
    while (at_ < line_.size() && !isBlank(line_[at_]) && line_[at_] != '|' &&
           line_[at_] != '"') {
      ++at_;
    }
    return line_.substr(start, at_ - start);
  }

  std::string const& line_;
  std::size_t at_ = 0;
};

}  // namespace

std::string bytesFromAnnotatedHex(std::string const& text) {
  std::string bytes;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in a message is the line's place in the
  // text.
  for (int number = 1; std::getline(lines, line); ++number) {
    std::size_t const first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    LineParser parser(line);
    long long const offset = parser.offset();
    std::string const where = "annotated hex line " + std::to_string(number);
    // Tested before the cast below, which would turn -1 into a huge unsigned value.
    if (offset < 0) throw std::runtime_error(where + ": no hex offset");
    if (static_cast<unsigned long long>(offset) != bytes.size()) {
      throw std::runtime_error(where + ": offset " + std::to_string(offset) +
                               " but " + std::to_string(bytes.size()) +
                               " bytes come before it");
    }
    if (!parser.bytes(bytes)) throw std::runtime_error(where + ": bad bytes");
  }
  return bytes;
}

}  // namespace acesso
