// SPDX-License-Identifier: MIT
#include "record/displayed_text.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/text.h"

namespace acesso {

namespace {

// Whether any of the N bytes at bytes is 0x80 or more.
template <std::size_t N>
bool fieldHoldsHighByte(char const* bytes) {
  if constexpr (N < 8) {
    // Two words of four bytes, the second overlapping the first.
    static_assert(N >= 4, "a field of four bytes or more");
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + N - sizeof last, sizeof last);
    return ((first | last) & 0x80808080u) != 0;
  } else {
    static_assert(N % 8 == 0, "a field of whole words");
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < N; i += 8) high |= highBits(bytes + i);
    return high != 0;
  }
}

// The index of the first byte of 0x80 or more in text, or its end.
std::size_t firstHighIndex(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t const high = highBits(text.data() + i);
    if (high != 0) return i + firstHighByte(high);
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// Copies the n bytes at src, fewer than 8, to dst, in two copies of a
// constant size that overlap.
void copyShort(char* dst, unsigned char const* src, std::size_t n) {
  if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(dst, src, 2);
    std::memcpy(dst + n - 2, src + n - 2, 2);
  } else if (n == 1) {
    *dst = static_cast<char>(*src);
  }
}

// Copies the n bytes at src to dst, in copies of a constant size, the last
// of them ending with the bytes.
char* copySegment(char* dst, unsigned char const* src, std::size_t n) {
  if (n < 8) {
    copyShort(dst, src, n);
    return dst + n;
  }
  for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(dst + k, src + k, 8);
  std::memcpy(dst + n - 8, src + n - 8, 8);
  return dst + n;
}

// Writes the Windows-1252 text of the field of width N from its byte at
// (0x80 or more) on to out, in UTF-8: each byte of 0x80 or more from
// kWindows1252Utf8, found a word at a time, and the ASCII between copied
// whole (copySegment). Returns the end; out has room for 2 bytes more than
// its text takes.
template <std::size_t N>
char* writeWindows1252Field(char* out, StoredField field, std::size_t at) {
  static_assert(N % 8 == 0, "a field of whole words");
  unsigned char const* const text =
      reinterpret_cast<unsigned char const*>(field.bytes);
  std::size_t const n = field.length;
  std::size_t done = at;  // the next byte of the text to write
  for (std::size_t word = at - at % 8; word < n; word += 8) {
    for (std::uint64_t high = highBits(field.bytes + word); high != 0;
         high = clearFirstHighByte(high)) {
      std::size_t const i = word + firstHighByte(high);
      if (i < done) continue;
      if (i >= n) break;
      out = copySegment(out, text + done, i - done);
      char const* const shown = kWindows1252Utf8.bytes[text[i] - 0x80];
      std::memcpy(out, shown, 4);
      out += shown[3];
      done = i + 1;
    }
  }
  return copySegment(out, text + done, n - done);
}

// Writes the stored field of width N as writeDisplayed shows it. Its whole
// width is copied first, a constant size that needs no call, as appendField
// copies it: of a field of ASCII, as most are, or of valid UTF-8, that is
// all, and the next piece overwrites what lies past its text. dst has room
// for 8 bytes more than displayedSize(N).
template <std::size_t N>
char* writeDisplayedField(char* dst, StoredField field) {
  std::memcpy(dst, field.bytes, N);
  if (!fieldHoldsHighByte<N>(field.bytes)) return dst + field.length;
  std::string_view const text(field.bytes, field.length);
  // A registration number that is not ASCII is rare.
  if constexpr (N < 8) {
    return writeDisplayed(dst, text);
  } else {
    std::size_t const at = firstHighIndex(text);
    // Windows-1252 text seldom has a byte after its first letter that would
    // continue a UTF-8 sequence: only then is the rest decoded.
    unsigned char const lead =
        at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    bool const may_be_utf8 =
        at + 1 < text.size() && lead >= 0xc2 && lead <= 0xf4 &&
        (static_cast<unsigned char>(text[at + 1]) & 0xc0) == 0x80;
    if (at == text.size() || (may_be_utf8 && isValidUtf8(text.substr(at)))) {
      return dst + field.length;
    }
    return writeWindows1252Field<N>(dst + at, field, at);
  }
}

}  // namespace

std::size_t writeDisplayedFieldsText(char* dst, StoredField matricula,
                                     StoredField nome, StoredField endereco,
                                     std::int32_t periodo) {
  if (matricula.length == COMPRIMENTO_MAT &&
      std::memcmp(matricula.bytes, kEmptyMarker, COMPRIMENTO_MAT) == 0) {
    return 0;
  }
  char* p = writeDisplayedField<COMPRIMENTO_MAT>(dst, matricula);
  *p++ = ' ';
  p = writeDisplayedField<COMPRIMENTO_NOME>(p, nome);
  *p++ = ' ';
  p = writeDisplayedField<COMPRIMENTO_END>(p, endereco);
  *p++ = ' ';
  p += writeDecimal(p, periodo);
  return static_cast<std::size_t>(p - dst);
}

std::size_t writeDisplayedText(char* dst, Aluno const& aluno) {
  auto const field = [](char const* text) {
    return StoredField{text, std::strlen(text)};
  };
  return writeDisplayedFieldsText(dst, field(aluno.getMatricula()),
                                  field(aluno.getNome()),
                                  field(aluno.getEndereco()),
                                  aluno.getPeriodo());
}

std::size_t writeSourceText(char* dst, Aluno const& aluno,
                            std::string_view wide, ColumnSource const& source) {
  if (std::memcmp(aluno.getMatricula(), kEmptyMarker, sizeof kEmptyMarker) ==
      0) {
    return 0;
  }
  return writeSourceFields(dst, wide, source, aluno.getPeriodo());
}

std::size_t writeSourceFields(char* dst, std::string_view wide,
                              ColumnSource const& source,
                              std::int32_t periodo) {
  auto const copy = [&wide](char* p, std::size_t from, std::size_t to) {
    std::memcpy(p, wide.data() + from, to - from);
    return p + (to - from);
  };
  char* p = copy(dst, 0, source.nome);
  *p++ = ' ';
  p = copy(p, source.nome, source.endereco);
  *p++ = ' ';
  p = copy(p, source.endereco, source.periodo);
  *p++ = ' ';
  p += writeDecimal(p, periodo);
  return static_cast<std::size_t>(p - dst);
}

}  // namespace acesso
