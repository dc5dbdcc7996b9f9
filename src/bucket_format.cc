#include "bucket_format.h"

#include <cstring>
#include <string_view>

#include "coding.h"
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

// The stored text field of width N at campo: cut at its first NUL, or the
// whole width when it has none.
template <std::size_t N>
CampoArmazenado armazenado(unsigned char const* campo) {
  char const* const bytes = reinterpret_cast<char const*>(campo);
  return {bytes, comprimentoAteNul<N>(bytes)};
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
  unsigned char const* src = image + offsetSlot(indice);
  return escreverTextoDeCampos(
      destino, armazenado<COMPRIMENTO_MAT>(src + OFFSET_MATRICULA),
      armazenado<COMPRIMENTO_NOME>(src + OFFSET_NOME),
      armazenado<COMPRIMENTO_END>(src + OFFSET_ENDERECO),
      decodeSignedFixed32(src + OFFSET_PERIODO));
}
