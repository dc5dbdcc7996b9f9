// SPDX-License-Identifier: MIT
// Escaping of outside bytes for a terminal: every byte that could move the
// cursor, change the terminal's state, reorder the text around it or hide
// in it unseen written as a visible \xHH.
#ifndef ACESSO_IO_ESCAPE_H_
#define ACESSO_IO_ESCAPE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace acesso {

// The first character of bytes (which is not empty) as appendEscaped sees
// it: its length in bytes and whether it is written escaped, each of its
// bytes as \xHH. Escaped are the bytes below 0x20, 0x7F and the backslash
// (which would otherwise make an escape ambiguous), a byte that starts no
// valid UTF-8 sequence (alone: the bytes after it are characters of their
// own), the C1 controls U+0080 to U+009F, and the invisible characters:
// every default-ignorable code point of Unicode and every format character
// (the bidirectional controls, the soft hyphen U+00AD, the joiners, the
// variation selectors, the fillers U+115F, U+3164, U+FFA0, the tags U+E0000
// to U+E0FFF) and the separators U+2028 and U+2029. Any other valid UTF-8
// character passes as it is.
struct EscapeUnit {
  std::size_t length;
  bool escaped;
};
EscapeUnit firstEscapeUnit(std::string_view bytes);

// appendEscaped for text that is data, as a CSV cell is: only the C0 and C1
// controls, DEL, the backslash and bytes that are not UTF-8 are escaped;
// every other character, the invisible ones too, is the cell's own.
void appendEscapedData(std::string* dst, std::string_view bytes);

// Appends bytes to dst, each escaped character's bytes as "\x" and two
// lowercase hex digits each, every other character as it is.
void appendEscaped(std::string* dst, std::string_view bytes);

// The most bytes that escaping n bytes gives: each of them as \xHH.
constexpr std::size_t escapedSize(std::size_t n) { return 4 * n; }

// Writes bytes to dst as appendEscaped appends them and returns the end of
// what it wrote; dst has room for escapedSize(bytes.size()) bytes. For text
// made in fixed buffers, such as the output's record lines at a terminal.
char* writeEscaped(char* dst, std::string_view bytes);

// Appends a file name as appendEscaped does, except on Windows, where the
// backslash separates directories: there it is written as it is.
void appendEscapedName(std::string* dst, std::string_view name);

}  // namespace acesso

#endif  // ACESSO_IO_ESCAPE_H_
