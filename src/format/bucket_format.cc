// SPDX-License-Identifier: MIT
#include "format/bucket_format.h"

#include <cstring>

#include "format/coding.h"
#include "record/nul_search.h"

namespace acesso {

namespace {

void encodeField(unsigned char* dst, char const* text, std::size_t size) {
  // The setters leave every byte of the field defined, so the field is copied
  // whole: the text and the NUL bytes after it.
  std::memcpy(dst, text, size);
}

}  // namespace

void encodeReservedWord(unsigned char* dst) {
  encodeFixed32(dst, std::uint32_t{0});
}

void encodeSlot(unsigned char* dst, Slot const& slot) {
  Aluno const& aluno = slot.aluno;
  encodeFixed32(dst + kStatusOffset, slot.status);
  encodeFixed32(dst + kHeaderOffset, std::uint32_t{0});
  encodeField(dst + kMatriculaOffset, aluno.getMatricula(),
              COMPRIMENTO_MAT + 1);
  encodeField(dst + kNomeOffset, aluno.getNome(), COMPRIMENTO_NOME + 1);
  encodeField(dst + kEnderecoOffset, aluno.getEndereco(), COMPRIMENTO_END + 1);
  std::memset(dst + kAlignmentOffset, 0, kPeriodoOffset - kAlignmentOffset);
  encodeFixed32(dst + kPeriodoOffset, aluno.getPeriodo());
}

void encodeBucket(unsigned char* dst, Bucket const& bucket) {
  encodeReservedWord(dst);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    encodeSlot(dst + offsetSlot(i), bucket.slots[i]);
  }
}

}  // namespace acesso
