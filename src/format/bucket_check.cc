// SPDX-License-Identifier: MIT
#include "format/bucket_check.h"

#include <cstddef>
#include <cstring>

#include "format/bucket_format.h"
#include "i18n/translate.h"
#include "format/coding.h"

namespace acesso {

namespace {

// Checks one stored slot and sorts what it finds into two bit masks, one for faults and one for
// nonzero bytes that readers skip. checkSlot takes the numbers through a SlotView but has
// checkText look at each text field over its full size, the terminator's place included. The masks
// become text through the two name tables, whose order must follow the bits of Fault and Ignored,
// as bit k picks entry k.
char const* const kFaultNames[kFaultKinds] = {
    "state",
    "matricula-unterminated",
    "nome-unterminated",
    "endereco-unterminated",
};

char const* const kIgnoredNames[kIgnoredKinds] = {
    "reserved",           "header",    "matricula-after-nul", "nome-after-nul",
    "endereco-after-nul", "alignment",
};

// For faults 5, bits 0 and 2, this appends "state;nome-unterminated"; with no bit set dst stays as
// it was.
void appendNames(std::string* dst, unsigned bits, char const* const* names,
                 int kinds) {
  bool first = true;
  for (int k = 0; k < kinds; ++k) {
    if ((bits & (1u << k)) == 0) continue;
    if (!first) dst->push_back(';');
    dst->append(names[k]);
    first = false;
  }
}

// A text field of size bytes, checked: its text, and whether it lacks a NUL
// or has bytes other than NUL after its first one.
struct TextField {
  std::string_view text;
  bool unterminated;
  bool after_nul;
};

TextField checkText(unsigned char const* field, std::size_t size) {
  char const* const bytes = reinterpret_cast<char const*>(field);
  void const* const nul = std::memchr(bytes, '\0', size);
  // Without a NUL the text is the whole array: 8 bytes for a matricula, where SlotView::matricula
  // stops at 7.
  if (nul == nullptr) return {{bytes, size}, true, false};
  std::size_t const length =
      static_cast<std::size_t>(static_cast<char const*>(nul) - bytes);
  // The range starts at the NUL itself, which is zero and changes nothing. An 8-byte field of
  // "12", a NUL, "x" and four NULs gives length 2 and after_nul true.
  bool const after_nul = !allZero(field + length, size - length);
  return {{bytes, length}, false, after_nul};
}

}  // namespace

char const* faultName(int k) { return kFaultNames[k]; }
char const* ignoredName(int k) { return kIgnoredNames[k]; }

void appendFaultNames(std::string* dst, unsigned faults) {
  appendNames(dst, faults, kFaultNames, kFaultKinds);
}

void appendIgnoredNames(std::string* dst, unsigned ignored) {
  appendNames(dst, ignored, kIgnoredNames, kIgnoredKinds);
}

char const* stateName(std::int32_t status) {
  switch (status) {
    case SLOT_VAZIO:
      return trNoop("empty");
    case SLOT_OCUPADO:
      return trNoop("occupied");
    case SLOT_LIBERADO:
      return trNoop("released");
    default:
      return nullptr;
  }
}

SlotReport checkSlot(unsigned char const* image, int index) {
  SlotView const view = SlotView::inImage(image, index);
  unsigned char const* const slot = view.bytes();
  TextField const matricula =
      checkText(slot + kMatriculaOffset, COMPRIMENTO_MAT + 1);
  TextField const nome = checkText(slot + kNomeOffset, COMPRIMENTO_NOME + 1);
  TextField const endereco =
      checkText(slot + kEnderecoOffset, COMPRIMENTO_END + 1);

  SlotReport r;
  r.status = view.status();
  r.matricula = matricula.text;
  r.nome = nome.text;
  r.endereco = endereco.text;
  r.periodo = view.periodo();

  // A state is valid when stateName has a name for it, so a state added there stops being a fault
  // here.
  if (stateName(r.status) == nullptr) r.faults |= kFaultState;
  if (matricula.unterminated) r.faults |= kFaultMatriculaUnterminated;
  if (nome.unterminated) r.faults |= kFaultNomeUnterminated;
  if (endereco.unterminated) r.faults |= kFaultEnderecoUnterminated;

  // This word belongs to the whole bucket, so a nonzero one is reported for each of its three
  // slots.
  if (decodeFixed32(image) != 0) r.ignored |= kIgnoredReserved;
  if (decodeFixed32(slot + kHeaderOffset) != 0) r.ignored |= kIgnoredHeader;
  if (matricula.after_nul) r.ignored |= kIgnoredMatriculaAfterNul;
  if (nome.after_nul) r.ignored |= kIgnoredNomeAfterNul;
  if (endereco.after_nul) r.ignored |= kIgnoredEnderecoAfterNul;
  if (!allZero(slot + kAlignmentOffset, kAlignmentSize)) {
    r.ignored |= kIgnoredAlignment;
  }
  return r;
}

}  // namespace acesso
