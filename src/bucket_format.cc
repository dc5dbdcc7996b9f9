#include "bucket_format.h"

#include <cstring>
#include <string_view>

#include "coding.h"
#include "decimal.h"
#include "nul_search.h"

namespace {

void encodeCampo(unsigned char* dst, char const* texto, std::size_t tamanho) {
  // The setters leave every byte of the field defined, so the field is copied
  // whole: the text and the NUL bytes after it.
  std::memcpy(dst, texto, tamanho);
}

void encodeSlot(Slot const& slot, unsigned char* dst) {
  Aluno const& aluno = slot.aluno;
  encodeFixed32(dst + OFFSET_STATUS, slot.status);
  encodeFixed32(dst + OFFSET_CABECALHO, std::uint32_t{0});
  encodeCampo(dst + OFFSET_MATRICULA, aluno.getMatricula(),
              COMPRIMENTO_MAT + 1);
  encodeCampo(dst + OFFSET_NOME, aluno.getNome(), COMPRIMENTO_NOME + 1);
  encodeCampo(dst + OFFSET_ENDERECO, aluno.getEndereco(), COMPRIMENTO_END + 1);
  std::memset(dst + OFFSET_ALINHAMENTO, 0, OFFSET_PERIODO - OFFSET_ALINHAMENTO);
  encodeFixed32(dst + OFFSET_PERIODO, aluno.getPeriodo());
}

// The largura bytes of a stored text field, its terminator left out: the
// setters take the text up to its first NUL, and the whole width when the
// field has none, so no byte past the field is ever read.
std::string_view campo(unsigned char const* src, std::size_t largura) {
  return {reinterpret_cast<char const*>(src), largura};
}

// Appends the text of the stored field of width N at campo. The whole width
// is copied, a constant size that needs no call, and the output moves on by
// the text's length; the bytes copied past the text lie in the destination's
// room and the next piece overwrites them.
template <std::size_t N>
char* anexarCampo(char* destino, char const* campo) {
  std::memcpy(destino, campo, N);
  return destino + comprimentoAteNul<N>(campo);
}

}  // namespace

void encodeBucket(Bucket const& bucket, unsigned char* dst) {
  encodeFixed32(dst, std::uint32_t{0});  // the reserved word
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    encodeSlot(bucket.slots[i], dst + offsetSlot(i));
  }
}

void decodeSlot(unsigned char const* image, int indice, Slot& slot) {
  unsigned char const* src = image + offsetSlot(indice);
  slot.status = decodeSignedFixed32(src + OFFSET_STATUS);
  slot.aluno.setMatricula(campo(src + OFFSET_MATRICULA, COMPRIMENTO_MAT));
  slot.aluno.setNome(campo(src + OFFSET_NOME, COMPRIMENTO_NOME));
  slot.aluno.setEndereco(campo(src + OFFSET_ENDERECO, COMPRIMENTO_END));
  slot.aluno.setPeriodo(decodeSignedFixed32(src + OFFSET_PERIODO));
}

void decodeBucket(unsigned char const* image, Bucket& bucket) {
  bucket.reservado = decodeFixed32(image);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i)
    decodeSlot(image, i, bucket.slots[i]);
}

std::size_t escreverTextoDoSlot(unsigned char const* image, int indice,
                                char* destino) {
  char const* src = reinterpret_cast<char const*>(image + offsetSlot(indice));
  // The field's text is the marker exactly when its first seven bytes are:
  // a NUL among them would make the text shorter than the marker.
  static_assert(sizeof MATRICULA_VAZIA == COMPRIMENTO_MAT + 1,
                "the marker fills the field");
  if (std::memcmp(src + OFFSET_MATRICULA, MATRICULA_VAZIA, COMPRIMENTO_MAT) ==
      0) {
    return 0;
  }
  char* p = anexarCampo<COMPRIMENTO_MAT>(destino, src + OFFSET_MATRICULA);
  *p++ = ' ';
  p = anexarCampo<COMPRIMENTO_NOME>(p, src + OFFSET_NOME);
  *p++ = ' ';
  p = anexarCampo<COMPRIMENTO_END>(p, src + OFFSET_ENDERECO);
  *p++ = ' ';
  p += escreverDecimal(
      decodeSignedFixed32(image + offsetSlot(indice) + OFFSET_PERIODO), p);
  return static_cast<std::size_t>(p - destino);
}
