// SPDX-License-Identifier: MIT
#include "bucket_decode.h"

#include <cstddef>
#include <string_view>

#include "format/bucket_format.h"
#include "format/coding.h"

namespace acesso {

namespace {

// The width bytes of a stored text field, its terminator left out: the
// setters take the text up to its first NUL, and the whole width when the
// field has none, so no byte past the field is ever read.
std::string_view fieldView(unsigned char const* src, std::size_t width) {
  return {reinterpret_cast<char const*>(src), width};
}

}  // namespace

void decodeSlot(Slot& slot, unsigned char const* image, int index) {
  unsigned char const* src = image + offsetSlot(index);
  slot.status = decodeSignedFixed32(src + kStatusOffset);
  slot.aluno.setMatricula(fieldView(src + kMatriculaOffset, COMPRIMENTO_MAT));
  slot.aluno.setNome(fieldView(src + kNomeOffset, COMPRIMENTO_NOME));
  slot.aluno.setEndereco(fieldView(src + kEnderecoOffset, COMPRIMENTO_END));
  slot.aluno.setPeriodo(decodeSignedFixed32(src + kPeriodoOffset));
}

void decodeBucket(Bucket& bucket, unsigned char const* image) {
  bucket.reservado = decodeFixed32(image);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    decodeSlot(bucket.slots[i], image, i);
  }
}

}  // namespace acesso
