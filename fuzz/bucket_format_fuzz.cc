// SPDX-License-Identifier: MIT
// Fuzz target: any 268 bytes decoded as a bucket image. Every field must be
// what the bytes hold up to its terminator or its width, never more, the
// text form of every slot must follow from the fields, and the text written
// straight from a slot's bytes must be that of the decoded record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bucket_decode.h"
#include "format/bucket.h"
#include "format/bucket_format.h"
#include "fuzz_check.h"

namespace acesso {

namespace {

// A text field of the image: from offset, up to the first NUL or width bytes.
std::string_view field(unsigned char const* image, std::size_t offset,
                       std::size_t width) {
  std::string_view const all(reinterpret_cast<char const*>(image) + offset,
                             width);
  return all.substr(0, all.find('\0'));
}

std::int64_t word(unsigned char const* p) {
  std::uint32_t const u = static_cast<std::uint32_t>(p[0]) |
                          static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[3]) << 24;
  return u < 0x80000000u ? std::int64_t{u} : std::int64_t{u} - (1LL << 32);
}

void checkSlot(Slot const& slot, unsigned char const* image, int i) {
  unsigned char const* s = image + 4 + 88 * static_cast<std::size_t>(i);
  Aluno const& a = slot.aluno;
  check(slot.status == word(s), "status");
  check(a.getMatricula() == field(s, 8, 7), "matricula");
  check(a.getNome() == field(s, 16, 32), "nome");
  check(a.getEndereco() == field(s, 49, 32), "endereco");
  check(a.getPeriodo() == word(s + 84), "periodo");
  std::string expected;
  if (field(s, 8, 7) != "ZZZZZZZ") {
    expected = std::string(field(s, 8, 7)) + " " +
               std::string(field(s, 16, 32)) + " " +
               std::string(field(s, 49, 32)) + " " +
               std::to_string(word(s + 84));
  }
  check(a.toString() == expected, "toString");
}

// The text that writeSlotText writes, into a room of exactly
// kMaxTextLength bytes on the heap so that a write past it is seen, must
// be what decodeSlot and Aluno::writeText give.
void checkSlotText(unsigned char const* image, int i) {
  std::unique_ptr<char[]> direct(new char[kMaxTextLength]);
  std::unique_ptr<char[]> decoded(new char[kMaxTextLength]);
  std::size_t const n =
      writeSlotText(direct.get(), SlotView::inImage(image, i));
  Slot slot;
  decodeSlot(slot, image, i);
  std::size_t const m = slot.aluno.writeText(decoded.get());
  check(n == m && std::memcmp(direct.get(), decoded.get(), n) == 0,
        "text straight from the slot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  // An image of its exact size on the heap, so that a read past it is seen;
  // a short input is filled up with zero bytes.
  std::unique_ptr<unsigned char[]> image(new unsigned char[TAMANHO_BUCKET]());
  std::memcpy(image.get(), data, size < TAMANHO_BUCKET ? size : TAMANHO_BUCKET);

  Bucket bucket;
  decodeBucket(bucket, image.get());
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    checkSlot(bucket.slots[i], image.get(), i);
    Slot one;
    decodeSlot(one, image.get(), i);
    checkSlot(one, image.get(), i);
    checkSlotText(image.get(), i);
  }

  // Encoding what was decoded gives an image that decodes to the same
  // records and encodes to itself.
  std::unique_ptr<unsigned char[]> again(new unsigned char[TAMANHO_BUCKET]);
  std::unique_ptr<unsigned char[]> third(new unsigned char[TAMANHO_BUCKET]);
  encodeBucket(again.get(), bucket);
  Bucket copy;
  decodeBucket(copy, again.get());
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    checkSlot(copy.slots[i], image.get(), i);
  }
  encodeBucket(third.get(), copy);
  check(std::memcmp(again.get(), third.get(), TAMANHO_BUCKET) == 0,
        "encoding is stable");
  return 0;
}

}  // namespace acesso
