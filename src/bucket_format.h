// The bucket image: the fixed 268-byte binary form of a Bucket, which is also
// the unit of the data file, and its encoding and decoding field by field.
#ifndef ACESSO_BUCKET_FORMAT_H_
#define ACESSO_BUCKET_FORMAT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "bucket.h"

// Layout of one image. Integers are 32-bit two's complement, little-endian.
// Text fields hold their text followed by NUL bytes to the field's end.
//
//   offset  size  content
//        0     4  reserved word (written as 0, never read)
//        4    88  slot 1 (index 0)
//       92    88  slot 2 (index 1)
//      180    88  slot 3 (index 2)
//
// Each slot, with offsets from the slot's first byte:
//
//   offset  size  content
//        0     4  status
//        4     4  record header word (written as 0, never read)
//        8     8  matricula
//       16    33  nome
//       49    33  endereco
//       82     2  alignment bytes (written as 0, never read)
//       84     4  periodo
//
// Bucket n (from 1) of the data file starts at byte (n - 1) * 268.
constexpr std::size_t TAMANHO_BUCKET = 268;
constexpr std::size_t TAMANHO_SLOT = 88;
constexpr std::size_t OFFSET_SLOTS = 4;

constexpr std::size_t OFFSET_STATUS = 0;
constexpr std::size_t OFFSET_CABECALHO = 4;
constexpr std::size_t OFFSET_MATRICULA = 8;
constexpr std::size_t OFFSET_NOME = OFFSET_MATRICULA + COMPRIMENTO_MAT + 1;
constexpr std::size_t OFFSET_ENDERECO = OFFSET_NOME + COMPRIMENTO_NOME + 1;
constexpr std::size_t OFFSET_ALINHAMENTO =
    OFFSET_ENDERECO + COMPRIMENTO_END + 1;
constexpr std::size_t OFFSET_PERIODO = 84;

static_assert(OFFSET_NOME == 16 && OFFSET_ENDERECO == 49 &&
                  OFFSET_ALINHAMENTO == 82,
              "text fields sit at their fixed offsets");
static_assert(OFFSET_PERIODO + 4 == TAMANHO_SLOT, "periodo ends the slot");
static_assert(OFFSET_SLOTS + SLOTS_POR_BUCKET * TAMANHO_SLOT == TAMANHO_BUCKET,
              "the slots fill the image");

// Sizes of the fields that are not text: the reserved word, the state, the
// record header word and periodo are words; the alignment bytes fill the gap
// between endereco and periodo.
constexpr std::size_t kWordSize = 4;
constexpr std::size_t kAlignmentSize = OFFSET_PERIODO - OFFSET_ALINHAMENTO;

// The fields of a slot, in the order they lie in it.
enum class SlotField {
  kStatus,
  kHeader,
  kMatricula,
  kNome,
  kEndereco,
  kAlignment,
  kPeriodo,
};

// Where one field of a slot lies: its offset from the slot's first byte and
// its size.
struct FieldLayout {
  SlotField field;
  std::size_t offset;
  std::size_t size;
};

// The layout above as a list, for code that walks a slot field by field.
constexpr FieldLayout kSlotLayout[] = {
    {SlotField::kStatus, OFFSET_STATUS, kWordSize},
    {SlotField::kHeader, OFFSET_CABECALHO, kWordSize},
    {SlotField::kMatricula, OFFSET_MATRICULA, COMPRIMENTO_MAT + 1},
    {SlotField::kNome, OFFSET_NOME, COMPRIMENTO_NOME + 1},
    {SlotField::kEndereco, OFFSET_ENDERECO, COMPRIMENTO_END + 1},
    {SlotField::kAlignment, OFFSET_ALINHAMENTO, kAlignmentSize},
    {SlotField::kPeriodo, OFFSET_PERIODO, kWordSize},
};

constexpr bool layoutIsContiguous() {
  std::size_t next = 0;
  for (FieldLayout const& f : kSlotLayout) {
    if (f.offset != next) return false;
    next = f.offset + f.size;
  }
  return next == TAMANHO_SLOT;
}
static_assert(layoutIsContiguous(), "the fields fill the slot, in order");
static_assert(OFFSET_SLOTS == kWordSize, "the reserved word starts the image");

// Byte offset of slot index i (0 to SLOTS_POR_BUCKET - 1) within an image.
constexpr std::size_t offsetSlot(int indice) {
  assert(indice >= 0 && indice < SLOTS_POR_BUCKET);
  return OFFSET_SLOTS + static_cast<std::size_t>(indice) * TAMANHO_SLOT;
}

// Byte offset of bucket n (n >= 1) in the data file, in 64 bits, so every n
// that an int32 can name has its own exact position.
constexpr std::uint64_t offsetBucket(std::int64_t numero) {
  assert(numero >= 1);
  return static_cast<std::uint64_t>(numero - 1) * TAMANHO_BUCKET;
}

// Writes the image of bucket into dst[0, TAMANHO_BUCKET).
void encodeBucket(Bucket const& bucket, unsigned char* dst);

// Replaces slot index i of bucket with the slot stored in image. Whatever the
// bytes, a text field is taken only up to its width: a field without a NUL
// inside it is cut at the width.
void decodeSlot(unsigned char const* image, int indice, Slot& slot);

// Replaces the whole of bucket with the image's content.
void decodeBucket(unsigned char const* image, Bucket& bucket);

// Writes the text form of the record in slot index i of image to destino,
// which has room for TAMANHO_MAX_TEXTO bytes, with no terminator, and returns
// its length: the text that decodeSlot and then Aluno::escreverTexto give,
// formatted straight from the image's bytes, each text field cut at its first
// NUL or at its width. Bytes of that room past the text may change too. The
// listing prints records this way, with no copy of the record in between.
std::size_t escreverTextoDoSlot(unsigned char const* image, int indice,
                                char* destino);

#endif  // ACESSO_BUCKET_FORMAT_H_
