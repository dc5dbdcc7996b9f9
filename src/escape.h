// appendEscaped: bytes of unknown content made safe to show on one line of a
// terminal or a log.
#ifndef ACESSO_ESCAPE_H_
#define ACESSO_ESCAPE_H_

#include <string>
#include <string_view>

// Appends bytes to *dst, each control byte (below 0x20, and 0x7F) and each
// backslash written as \xHH in lowercase hex, every other byte as it is. So
// the text holds no line end and no terminal control, and the escaped form
// cannot be mistaken for a byte that was there. Bytes from 0x80 on pass
// unchanged, so UTF-8 text reads as itself.
void appendEscaped(std::string* dst, std::string_view bytes);

#endif  // ACESSO_ESCAPE_H_
