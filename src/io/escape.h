// Escaping of outside bytes for a terminal: every control byte written as a
// visible \xHH, so that no byte of a file can move the cursor or change the
// terminal's state.
#ifndef ACESSO_IO_ESCAPE_H_
#define ACESSO_IO_ESCAPE_H_

#include <string>
#include <string_view>

// True for the bytes that appendEscaped writes as \xHH: those below 0x20,
// 0x7F and the backslash, which would otherwise make an escape ambiguous.
inline bool needsEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f || byte == '\\';
}

// Appends bytes to dst, each byte that needsEscape as "\x" and two lowercase
// hex digits, every other byte as it is.
void appendEscaped(std::string* dst, std::string_view bytes);

#endif  // ACESSO_IO_ESCAPE_H_
