// SPDX-License-Identifier: MIT
// The bucket image: the fixed 268-byte binary form of a Bucket, which is also
// the unit of the data file, its encoding field by field, and the view of a
// stored slot.
#ifndef ACESSO_FORMAT_BUCKET_FORMAT_H_
#define ACESSO_FORMAT_BUCKET_FORMAT_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format/bucket.h"
#include "format/coding.h"
#include "record/aluno.h"
#include "record/nul_search.h"

namespace acesso {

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
constexpr std::size_t kSlotSize = 88;
constexpr std::size_t kSlotsOffset = 4;

constexpr std::size_t kStatusOffset = 0;
constexpr std::size_t kHeaderOffset = 4;
constexpr std::size_t kMatriculaOffset = 8;
constexpr std::size_t kNomeOffset = kMatriculaOffset + COMPRIMENTO_MAT + 1;
constexpr std::size_t kEnderecoOffset = kNomeOffset + COMPRIMENTO_NOME + 1;
constexpr std::size_t kAlignmentOffset = kEnderecoOffset + COMPRIMENTO_END + 1;
constexpr std::size_t kPeriodoOffset = 84;

static_assert(kNomeOffset == 16 && kEnderecoOffset == 49 &&
                  kAlignmentOffset == 82,
              "text fields sit at their fixed offsets");
static_assert(kPeriodoOffset + 4 == kSlotSize, "periodo ends the slot");
static_assert(kSlotsOffset + SLOTS_POR_BUCKET * kSlotSize == TAMANHO_BUCKET,
              "the slots fill the image");

// Sizes of the fields that are not text: the reserved word, the state, the
// record header word and periodo are words; the alignment bytes fill the gap
// between endereco and periodo.
constexpr std::size_t kWordSize = 4;
constexpr std::size_t kAlignmentSize = kPeriodoOffset - kAlignmentOffset;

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
    {SlotField::kStatus, kStatusOffset, kWordSize},
    {SlotField::kHeader, kHeaderOffset, kWordSize},
    {SlotField::kMatricula, kMatriculaOffset, COMPRIMENTO_MAT + 1},
    {SlotField::kNome, kNomeOffset, COMPRIMENTO_NOME + 1},
    {SlotField::kEndereco, kEnderecoOffset, COMPRIMENTO_END + 1},
    {SlotField::kAlignment, kAlignmentOffset, kAlignmentSize},
    {SlotField::kPeriodo, kPeriodoOffset, kWordSize},
};

constexpr bool layoutIsContiguous() {
  std::size_t next = 0;
  for (FieldLayout const& f : kSlotLayout) {
    if (f.offset != next) return false;
    next = f.offset + f.size;
  }
  return next == kSlotSize;
}
static_assert(layoutIsContiguous(), "the fields fill the slot, in order");
static_assert(kSlotsOffset == kWordSize, "the reserved word starts the image");

// Byte offset of slot index i (0 to SLOTS_POR_BUCKET - 1) within an image.
constexpr std::size_t offsetSlot(int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  return kSlotsOffset + static_cast<std::size_t>(index) * kSlotSize;
}

// Byte offset of bucket n (n >= 1) in the data file, in 64 bits, so every n
// that an int32 can name has its own exact position.
constexpr std::uint64_t offsetBucket(std::int64_t number) {
  assert(number >= 1);
  return static_cast<std::uint64_t>(number - 1) * TAMANHO_BUCKET;
}

// Writes the image of bucket into dst[0, TAMANHO_BUCKET).
void encodeBucket(unsigned char* dst, Bucket const& bucket);

// The parts of an image, for code that writes images a slot at a time:
// the reserved word into dst[0, kWordSize), and the image of slot into
// dst[0, kSlotSize). encodeBucket is the reserved word and the three slots
// in order.
void encodeReservedWord(unsigned char* dst);
void encodeSlot(unsigned char* dst, Slot const& slot);

// SlotView: one stored slot, its kSlotSize bytes read field by field where
// they lie (in an image, or in the copy that a read of the data file makes),
// with nothing decoded beforehand. A default one views no slot.
class SlotView {
 public:
  SlotView() = default;
  explicit SlotView(unsigned char const* bytes) : bytes_(bytes) {}

  // The slot at index (0 to SLOTS_POR_BUCKET - 1) of the TAMANHO_BUCKET
  // bytes at image.
  static SlotView inImage(unsigned char const* image, int index) {
    return SlotView(image + offsetSlot(index));
  }

  // Whether there is a slot to view.
  bool valid() const { return bytes_ != nullptr; }

  // The slot's first byte; the field at offset o lies at bytes() + o.
  unsigned char const* bytes() const { return bytes_; }

  std::int32_t status() const {
    return decodeSignedFixed32(bytes_ + kStatusOffset);
  }
  std::int32_t periodo() const {
    return decodeSignedFixed32(bytes_ + kPeriodoOffset);
  }

  // The text fields as a reader takes them: cut at the first NUL, or at the
  // field's width (COMPRIMENTO_MAT, COMPRIMENTO_NOME, COMPRIMENTO_END) when
  // there is none before it, so no byte past the field is ever read.
  StoredField matricula() const {
    return storedField<COMPRIMENTO_MAT>(bytes_ + kMatriculaOffset);
  }
  StoredField nome() const {
    return storedField<COMPRIMENTO_NOME>(bytes_ + kNomeOffset);
  }
  StoredField endereco() const {
    return storedField<COMPRIMENTO_END>(bytes_ + kEnderecoOffset);
  }

 private:
  // The stored text field of width N at field: cut at its first NUL, or
  // the whole width when it has none.
  template <std::size_t N>
  static StoredField storedField(unsigned char const* field) {
    char const* const bytes = reinterpret_cast<char const*>(field);
    return {bytes, lengthToNul<N>(bytes)};
  }

  unsigned char const* bytes_ = nullptr;
};

// Writes the text form of the record in slot to dst, which has room for
// kMaxTextLength bytes, with no terminator, and returns its length: the text
// that Aluno::writeText gives for the record that the slot stores, formatted
// straight from the slot's bytes. Bytes of that room past the text may
// change too. The listing prints records this way, with no copy of the
// record in between; inline, since it prints one a lookup.
inline std::size_t writeSlotText(char* dst, SlotView slot) {
  return writeFieldsText(dst, slot.matricula(), slot.nome(), slot.endereco(),
                         slot.periodo());
}

// Whether the n bytes at bytes are all zero. No slot that the load writes is
// (a free slot's matricula holds kEmptyMarker), so a read of the data file
// that finds a slot of zeros takes the file's size afresh before it believes
// them: the system supplies zeros where a mapped file that has shrunk no
// longer reaches. A word at a time: a slot's first word is its state, so a
// slot that the load wrote ends the search there.
inline bool allZero(unsigned char const* bytes, std::size_t n) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word != 0) return false;
  }
  for (; i < n; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace acesso

#endif  // ACESSO_FORMAT_BUCKET_FORMAT_H_
