#include "format/bucket_format.h"

#include <cstring>
#include <string_view>

#include "format/coding.h"
#include "record/nul_search.h"

namespace acesso {

namespace {

void encodeField(unsigned char* dst, char const* text, std::size_t size) {
  // The setters leave every byte of the field defined, so the field is copied
  // whole: the text and the NUL bytes after it.
  std::memcpy(dst, text, size);
}

void encodeSlot(Slot const& slot, unsigned char* dst) {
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

// The width bytes of a stored text field, its terminator left out: the
// setters take the text up to its first NUL, and the whole width when the
// field has none, so no byte past the field is ever read.
std::string_view fieldView(unsigned char const* src, std::size_t width) {
  return {reinterpret_cast<char const*>(src), width};
}

// The stored text field of width N at field: cut at its first NUL, or the
// whole width when it has none.
template <std::size_t N>
StoredField storedField(unsigned char const* field) {
  char const* const bytes = reinterpret_cast<char const*>(field);
  return {bytes, lengthToNul<N>(bytes)};
}

}  // namespace

void encodeBucket(Bucket const& bucket, unsigned char* dst) {
  encodeFixed32(dst, std::uint32_t{0});  // the reserved word
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    encodeSlot(bucket.slots[i], dst + offsetSlot(i));
  }
}

void decodeSlot(unsigned char const* image, int index, Slot& slot) {
  unsigned char const* src = image + offsetSlot(index);
  slot.status = decodeSignedFixed32(src + kStatusOffset);
  slot.aluno.setMatricula(fieldView(src + kMatriculaOffset, COMPRIMENTO_MAT));
  slot.aluno.setNome(fieldView(src + kNomeOffset, COMPRIMENTO_NOME));
  slot.aluno.setEndereco(fieldView(src + kEnderecoOffset, COMPRIMENTO_END));
  slot.aluno.setPeriodo(decodeSignedFixed32(src + kPeriodoOffset));
}

void decodeBucket(unsigned char const* image, Bucket& bucket) {
  bucket.reservado = decodeFixed32(image);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i)
    decodeSlot(image, i, bucket.slots[i]);
}

std::size_t writeSlotText(unsigned char const* image, int index, char* dst) {
  unsigned char const* src = image + offsetSlot(index);
  return writeFieldsText(dst,
                         storedField<COMPRIMENTO_MAT>(src + kMatriculaOffset),
                         storedField<COMPRIMENTO_NOME>(src + kNomeOffset),
                         storedField<COMPRIMENTO_END>(src + kEnderecoOffset),
                         decodeSignedFixed32(src + kPeriodoOffset));
}

}  // namespace acesso
