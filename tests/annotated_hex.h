// SPDX-License-Identifier: MIT
// Annotated hex: a hand-written byte image, one line per field with its
// offset, its bytes and what they mean, turned into the bytes it describes.
#ifndef ACESSO_TESTS_ANNOTATED_HEX_H_
#define ACESSO_TESTS_ANNOTATED_HEX_H_

#include <string>

namespace acesso {

// Each line that is not empty or a comment (first non-blank character '#')
// holds the offset of its first byte (hex), then its bytes, then optionally
// "|" and free text. A byte is a hex pair ("0a"); "text" is its characters,
// one byte each; N*XX is N (decimal) bytes of XX.
//
// Throws std::runtime_error naming the line when a line is malformed or its
// offset is not the count of bytes on the lines before it, so that a slip of
// the hand shows where it is.
std::string bytesFromAnnotatedHex(std::string const& text);

}  // namespace acesso

#endif  // ACESSO_TESTS_ANNOTATED_HEX_H_
