// SPDX-License-Identifier: MIT
#include "record/displayed_text.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes of 0x80 and above among the first n of the field of width N,
// bit k for byte k.
template <std::size_t N>
std::uint64_t fieldHighMask(char const* bytes, std::size_t n) {
  static_assert(N % 8 == 0 && N <= 64, "a field of whole words");
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the vector's sign bits are the bytes' high
  // bits.
  static_assert(N % 16 == 0, "a field of whole vectors");
  for (std::size_t k = 0; k < N; k += 16) {
    __m128i const chunk =
        _mm_loadu_si128(reinterpret_cast<__m128i const*>(bytes + k));
    mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(chunk))} << k;
  }
#else
  for (std::size_t k = 0; k < N; k += 8) {
    mask |= std::uint64_t{highByteMask(bytes + k)} << k;
  }
#endif
  return n < 64 ? mask & ((std::uint64_t{1} << n) - 1) : mask;
}

// The index of the lowest bit set in mask, which is not 0.
std::size_t lowestBit(std::uint64_t mask) {
#if defined(__GNUC__)
  return static_cast<std::size_t>(__builtin_ctzll(mask));
#else
  std::size_t i = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++i;
  }
  return i;
#endif
}

// Writes the Windows-1252 text of the field of width N whose bytes of 0x80
// and above are those of high (fieldHighMask, not 0) in UTF-8 from the
// first of them on, to out: each such byte from kWindows1252Utf8, and the
// ASCII between copied whole (copySegment). Returns the end; out has room
// for 2 bytes more than its text takes.
char* writeWindows1252Field(char* out, StoredField field, std::uint64_t high) {
  unsigned char const* const text =
      reinterpret_cast<unsigned char const*>(field.bytes);
  std::size_t done = lowestBit(high);  // the next byte of the text to write
  for (; high != 0; high &= high - 1) {
    std::size_t const i = lowestBit(high);
    out = copySegment(out, text + done, i - done);
    char const* const shown = kWindows1252Utf8.bytes[text[i] - 0x80];
    std::memcpy(out, shown, 4);
    out += shown[3];
    done = i + 1;
  }
  return copySegment(out, text + done, field.length - done);
}

// Writes the stored field of width N as writeDisplayed shows it. Its whole
// width is copied first, a constant size that needs no call, as appendField
// copies it: of a field of ASCII, as most are, or of valid UTF-8, that is
// all, and the next piece overwrites what lies past its text. dst has room
// for 8 bytes more than displayedSize(N).
template <std::size_t N>
char* writeDisplayedField(char* dst, StoredField field) {
  std::memcpy(dst, field.bytes, N);
  std::string_view const text(field.bytes, field.length);
  if constexpr (N < 8) {
    // A registration number that is not ASCII is rare.
    if (!fieldHoldsHighByte<N>(field.bytes)) return dst + field.length;
    return writeDisplayed(dst, text);
  } else {
    std::uint64_t const high = fieldHighMask<N>(field.bytes, field.length);
    if (high == 0) return dst + field.length;
    std::size_t const at = lowestBit(high);
    // Windows-1252 text seldom has a byte after its first letter that would
    // continue a UTF-8 sequence: only then is the rest decoded.
    unsigned char const lead = static_cast<unsigned char>(text[at]);
    bool const may_be_utf8 =
        at + 1 < text.size() && lead >= 0xc2 && lead <= 0xf4 &&
        (static_cast<unsigned char>(text[at + 1]) & 0xc0) == 0x80;
    if (may_be_utf8 && isValidUtf8(text.substr(at))) {
      return dst + field.length;
    }
    return writeWindows1252Field(dst + at, field, high);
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
  return writeDisplayedFieldsText(
      dst, field(aluno.getMatricula()), field(aluno.getNome()),
      field(aluno.getEndereco()), aluno.getPeriodo());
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
