// SPDX-License-Identifier: MIT
// The text form of a stored slot whose three text fields are full, written
// in one fixed copy: the listing's usual record line.
#ifndef ACESSO_LISTING_SLOT_TEXT_H_
#define ACESSO_LISTING_SLOT_TEXT_H_

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/bucket_format.h"
#include "io/text.h"
#include "record/aluno.h"
#include "record/nul_search.h"

namespace acesso {

// The fields matricula, nome and endereco with the byte after each, as the
// slot stores them: in the text form they are the same bytes, each byte
// after a field a space.
constexpr std::size_t kFieldsSpan = kAlignmentOffset - kMatriculaOffset;
static_assert(kFieldsSpan ==
                  COMPRIMENTO_MAT + COMPRIMENTO_NOME + COMPRIMENTO_END + 3,
              "each text field is followed by one byte");

// Whether one of the slot's three text fields holds a NUL, the byte after
// each left out: a word at a time, as every machine can.
inline bool textFieldsHoldNulByWords(unsigned char const* slot) {
  char const* const bytes = reinterpret_cast<char const*>(slot);
  return containsNul<COMPRIMENTO_MAT>(bytes + kMatriculaOffset) ||
         containsNul<COMPRIMENTO_NOME>(bytes + kNomeOffset) ||
         containsNul<COMPRIMENTO_END>(bytes + kEnderecoOffset);
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time: five loads from the registration
// number on, their zero bytes as bits (bit i for byte i, whatever the
// byte order), the bytes after the fields and past them masked off.
inline bool textFieldsHoldNulBySse2(unsigned char const* slot) {
  static_assert(kMatriculaOffset == 8 && kNomeOffset == 16 &&
                    kEnderecoOffset == 49 && kAlignmentOffset == 82 &&
                    kSlotSize == 88,
                "the masks follow the fields' offsets");
  __m128i const zero = _mm_setzero_si128();
  auto const zeros = [&](std::size_t offset) {
    __m128i const bytes =
        _mm_loadu_si128(reinterpret_cast<__m128i const*>(slot + offset));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
  };
  // Bytes 8 to 23 without 15, 24 to 39, 40 to 55 without 48, 56 to 71,
  // and 72 to 80.
  unsigned const found = (zeros(8) & ~(1u << 7)) | zeros(24) |
                         (zeros(40) & ~(1u << 8)) | zeros(56) |
                         (zeros(72) & 0x1ffu);
  return found != 0;
}
#endif

inline bool textFieldsHoldNul(unsigned char const* slot) {
#if defined(__SSE2__)
  return textFieldsHoldNulBySse2(slot);
#else
  return textFieldsHoldNulByWords(slot);
#endif
}

// Writes the text form of the record in slot to dst, as writeSlotText does,
// and returns its length. A slot whose text fields hold no NUL, as every
// slot of a plain line does, costs one test of the fields, one copy of them
// and three spaces; any other slot, and the empty record, goes through
// writeSlotText.
inline std::size_t writeListedSlotText(char* dst, SlotView slot) {
  static_assert(kMaxTextLength >= kFieldsSpan, "the copy fits in dst");
  unsigned char const* const bytes = slot.bytes();
  if (textFieldsHoldNul(bytes) ||
      std::memcmp(bytes + kMatriculaOffset, kEmptyMarker, COMPRIMENTO_MAT) ==
          0) {
    return writeSlotText(dst, slot);
  }
  std::memcpy(dst, bytes + kMatriculaOffset, kFieldsSpan);
  dst[kNomeOffset - 1 - kMatriculaOffset] = ' ';
  dst[kEnderecoOffset - 1 - kMatriculaOffset] = ' ';
  dst[kFieldsSpan - 1] = ' ';
  return kFieldsSpan + writeDecimal(dst + kFieldsSpan, slot.periodo());
}

}  // namespace acesso

#endif  // ACESSO_LISTING_SLOT_TEXT_H_
