// SPDX-License-Identifier: MIT
// The listing's record line of a stored slot: one whose three text fields
// are full is written in fixed copies, the usual record line.
#ifndef ACESSO_LISTING_SLOT_TEXT_H_
#define ACESSO_LISTING_SLOT_TEXT_H_

#include <cstddef>
#include <cstdint>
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

// The room that a copy of the fields takes (copyTextFields): five blocks
// of sixteen bytes, the last one past the fields.
constexpr std::size_t kFieldsCopySize = 80;
static_assert(kFieldsCopySize >= kFieldsSpan &&
                  kMatriculaOffset + kFieldsCopySize <= kSlotSize,
              "the copy covers the fields and reads only the slot");

// Copies the slot's kFieldsSpan bytes from the registration number on to
// dst, which has room for kFieldsCopySize bytes, of which those past the
// span change too, and says whether one of the three text fields holds a
// NUL: a word at a time, as every machine can.
inline bool copyTextFieldsByWords(char* dst, unsigned char const* slot) {
  std::memcpy(dst, slot + kMatriculaOffset, kFieldsSpan);
  return textFieldsHoldNulByWords(slot);
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time: five loads from the registration
// number on, stored as they are and tested at once, the smallest byte of
// the five at each place against zero; the bytes after the fields and those
// past them are raised to 0xff first, so that they never count.
inline bool copyTextFieldsBySse2(char* dst, unsigned char const* slot) {
  static_assert(kMatriculaOffset == 8 && kNomeOffset == 16 &&
                    kEnderecoOffset == 49 && kAlignmentOffset == 82 &&
                    kSlotSize == 88,
                "the masks follow the fields' offsets");
  auto const load = [slot](std::size_t offset) {
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(slot + offset));
  };
  auto const store = [dst](std::size_t at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), bytes);
  };
  __m128i const first = load(8);
  __m128i const second = load(24);
  __m128i const third = load(40);
  __m128i const fourth = load(56);
  __m128i const fifth = load(72);
  store(0, first);
  store(16, second);
  store(32, third);
  store(48, fourth);
  store(64, fifth);
  char const ff = static_cast<char>(0xff);
  // Byte 15 of the slot, byte 48, and bytes 81 to 87.
  __m128i const after_matricula =
      _mm_set_epi8(0, 0, 0, 0, 0, 0, 0, 0, ff, 0, 0, 0, 0, 0, 0, 0);
  __m128i const after_nome =
      _mm_set_epi8(0, 0, 0, 0, 0, 0, 0, ff, 0, 0, 0, 0, 0, 0, 0, 0);
  __m128i const after_endereco =
      _mm_set_epi8(ff, ff, ff, ff, ff, ff, ff, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  __m128i const smallest = _mm_min_epu8(
      _mm_min_epu8(_mm_or_si128(first, after_matricula), second),
      _mm_min_epu8(_mm_min_epu8(_mm_or_si128(third, after_nome), fourth),
                   _mm_or_si128(fifth, after_endereco)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())) != 0;
}
#endif

inline bool copyTextFields(char* dst, unsigned char const* slot) {
#if defined(__SSE2__)
  return copyTextFieldsBySse2(dst, slot);
#else
  return copyTextFieldsByWords(dst, slot);
#endif
}

// The room of a record line: the text form, a space and a LF.
constexpr std::size_t kMaxRecordLineLength = kMaxTextLength + 2;

// Writes "%s \n" of the text form of the record in slot to dst, which has
// room for kMaxRecordLineLength bytes, and returns the line's end; bytes of
// that room past the line may change too. A slot whose text fields hold no
// NUL and whose period is one digit, as every slot of a plain line, costs
// one copy and test of the fields, two spaces and one store of the third,
// the period's digit, a space and the LF; any other slot, and the empty
// record, goes through writeSlotText.
inline char* writeListedRecordLine(char* dst, SlotView slot) {
  static_assert(kMaxRecordLineLength >= kFieldsCopySize &&
                    kMaxRecordLineLength >= kFieldsSpan + 3,
                "the copies fit in dst");
  unsigned char const* const bytes = slot.bytes();
  std::uint32_t const periodo = static_cast<std::uint32_t>(slot.periodo());
  if (copyTextFields(dst, bytes) || periodo > 9 ||
      std::memcmp(bytes + kMatriculaOffset, kEmptyMarker, COMPRIMENTO_MAT) ==
          0) {
    char* const end = dst + writeSlotText(dst, slot);
    end[0] = ' ';
    end[1] = '\n';
    return end + 2;
  }
  dst[kNomeOffset - 1 - kMatriculaOffset] = ' ';
  dst[kEnderecoOffset - 1 - kMatriculaOffset] = ' ';
  // The space after the address, the period's digit, a space and the LF.
  storeLittleEndian32(dst + kFieldsSpan - 1,
                      (' ' | ('0' + periodo) << 8 | ' ' << 16 | '\n' << 24));
  return dst + kFieldsSpan + 3;
}

}  // namespace acesso

#endif  // ACESSO_LISTING_SLOT_TEXT_H_
