// SPDX-License-Identifier: MIT
#include "format/bucket_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "bucket_decode.h"

namespace acesso {

namespace {

using Image = std::array<unsigned char, TAMANHO_BUCKET>;

// Copies all of bytes, embedded NULs included, and checks no bound: the caller keeps offset plus
// the size within the 268 bytes. Bytes that hold a NUL must come as a std::string built with its
// length, since a bare literal would be cut at the first NUL.
void put(Image& image, std::size_t offset, std::string const& bytes) {
  std::memcpy(image.data() + offset, bytes.data(), bytes.size());
}

Aluno aluno(char const* matricula, char const* nome, char const* endereco,
            std::int32_t periodo) {
  Aluno a;
  a.setMatricula(matricula);
  a.setNome(nome);
  a.setEndereco(endereco);
  a.setPeriodo(periodo);
  return a;
}

// A default student gives an empty text because it holds the marker "ZZZZZZZ", the same that the
// encoding test below expects at byte 188.
TEST(BucketFormatTest, FreshBucketHoldsThreeEmptySlots) {
  Bucket bucket;
  for (Slot const& slot : bucket.slots) {
    EXPECT_EQ(slot.status, SLOT_VAZIO);
    EXPECT_EQ(slot.aluno.toString(), "");
  }
}

// The expected image is written byte by byte from the layout table, at the
// absolute offsets, independently of the encoder.
TEST(BucketFormatTest, EncodesAtTheTableOffsets) {
  Bucket bucket;
  bucket.reservado = 0xdeadbeef;  // never written: the word is always zero
  bucket.slots[0] = {SLOT_OCUPADO, aluno("2024001", "Ana", "Rua A", 3)};
  // Texts of 32 characters fill both fields to their width, so the encoder must still leave a zero
  // terminator after each, at bytes 140 and 173.
  bucket.slots[1] = {SLOT_LIBERADO,
                     aluno("1234567", std::string(32, 'n').c_str(),
                           std::string(32, 'e').c_str(), -2)};
  bucket.slots[2] = {SLOT_VAZIO, Aluno()};

  // Starts as all zeros, so every byte not put below is expected to be zero: the reserved word,
  // the slot headers, the rest of each short text, the terminators and the alignment bytes.
  Image expected{};
  // Words are stored least significant byte first. Slot 0 starts at byte 4, after the reserved
  // word, which puts its matricula at 4 + 8 = 12, nome at 4 + 16 = 20, endereco at 4 + 49 = 53 and
  // periodo at 4 + 84 = 88.
  put(expected, 4, std::string("\x01\0\0\0", 4));
  put(expected, 12, "2024001");
  put(expected, 20, "Ana");
  put(expected, 53, "Rua A");
  put(expected, 88, std::string("\x03\0\0\0", 4));
  // Slots are 88 bytes apart, so slot 1 starts at 4 + 88 = 92.
  put(expected, 92, std::string("\x02\0\0\0", 4));
  put(expected, 100, "1234567");
  put(expected, 108, std::string(32, 'n'));
  put(expected, 141, std::string(32, 'e'));
  // This is -2 in two's complement. The literal holds no NUL, so it needs no explicit length.
  put(expected, 176, "\xfe\xff\xff\xff");
  // Slot 2 starts at 180 and its matricula at 188. Nothing is put at 180, so the status of an
  // empty slot must encode as zero.
  put(expected, 188, "ZZZZZZZ");

  Image image;
  // A nonzero fill makes any byte that the encoder leaves unwritten differ from the zeros expected
  // there.
  image.fill(0xaa);
  encodeBucket(image.data(), bucket);
  for (std::size_t i = 0; i < TAMANHO_BUCKET; ++i) {
    EXPECT_EQ(image[i], expected[i]) << "byte " << i;
  }
}

TEST(BucketFormatTest, DecodesWhatItEncodes) {
  Bucket bucket;
  bucket.slots[0] = {SLOT_OCUPADO, aluno("1", "A", "B", 0)};
  // The marker in an occupied slot is stored like any other matricula: neither the status nor the
  // other fields change because of it.
  bucket.slots[1] = {SLOT_OCUPADO, aluno("ZZZZZZZ", "C", "D", 7)};
  // A status outside the named ones and the lowest periodo must both come back with their sign.
  bucket.slots[2] = {
      -5, aluno("3333333", std::string(32, 'x').c_str(), "", INT32_MIN)};
  Image image;
  encodeBucket(image.data(), bucket);
  Bucket decoded;
  decodeBucket(decoded, image.data());
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    SCOPED_TRACE(i);
    Slot const& a = bucket.slots[i];
    Slot const& b = decoded.slots[i];
    EXPECT_EQ(b.status, a.status);
    // Fields are compared one by one because toString() gives an empty text for the marker in slot
    // 1 and would hide a lost nome or endereco. The explicit lengths, 8 and 33, also compare the
    // terminator and whatever follows a shorter text.
    EXPECT_EQ(std::string(b.aluno.getMatricula(), 8),
              std::string(a.aluno.getMatricula(), 8));
    EXPECT_EQ(std::string(b.aluno.getNome(), 33),
              std::string(a.aluno.getNome(), 33));
    EXPECT_EQ(std::string(b.aluno.getEndereco(), 33),
              std::string(a.aluno.getEndereco(), 33));
    EXPECT_EQ(b.aluno.getPeriodo(), a.aluno.getPeriodo());
  }
}

TEST(BucketFormatTest, IgnoresReservedHeaderAndAlignmentBytes) {
  Bucket bucket;
  bucket.slots[1] = {SLOT_OCUPADO, aluno("7654321", "Bia", "Av. C", 5)};
  Image image;
  encodeBucket(image.data(), bucket);
  Image noisy = image;
  // Byte 0 is in the reserved word, 96 is the header of slot 1 (92 + 4), and 174 and 175 are the
  // alignment between the end of its endereco, 141 + 33 = 174, and its periodo at 176.
  for (std::size_t offset : {0u, 96u, 174u, 175u}) noisy[offset] = 0x5a;
  Slot plain, from_noisy;
  decodeSlot(plain, image.data(), 1);
  decodeSlot(from_noisy, noisy.data(), 1);
  EXPECT_EQ(from_noisy.aluno.toString(), plain.aluno.toString());
  EXPECT_EQ(from_noisy.aluno.toString(), "7654321 Bia Av. C 5");
}

// A field without a NUL inside it is cut at its width: nothing past the
// field is read, whatever the bytes.
TEST(BucketFormatTest, UnterminatedFieldsAreCutAtTheirWidth) {
  Image image;
  image.fill('q');
  Bucket bucket;
  decodeBucket(bucket, image.data());
  for (Slot const& slot : bucket.slots) {
    EXPECT_EQ(slot.aluno.getMatricula(), std::string(7, 'q'));
    EXPECT_EQ(slot.aluno.getNome(), std::string(32, 'q'));
    EXPECT_EQ(slot.aluno.getEndereco(), std::string(32, 'q'));
    // Each 'q' is 0x71, so the four bytes of the word give this value in either byte order.
    EXPECT_EQ(slot.aluno.getPeriodo(), 0x71717171);
  }

  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    for (unsigned char& byte : image) {
      byte = static_cast<unsigned char>(random());
    }
    decodeBucket(bucket, image.data());
    for (Slot const& slot : bucket.slots) {
      // The longest text has 7 + 32 + 32 characters of fields, 11 for -2147483648 and three
      // spaces: 85 in all.
      EXPECT_LE(slot.aluno.toString().size(), kMaxTextLength);
    }
  }
}

// The text form written straight from a slot's bytes. Each case's fields are
// put, with their terminator bytes, at the table's offsets of every slot in
// turn, in an image whose other bytes are not NUL.
TEST(BucketFormatTest, WritesASlotsTextFromItsBytes) {
  std::string const m32(32, 'm');
  std::string const e32(32, 'e');
  // An empty field keeps its separator, so a slot with only a periodo of 9 gives three spaces and
  // the 9. The marker is exactly seven Zs: an eighth in the terminator byte changes nothing, while
  // six Zs are an ordinary matricula.
  struct Case {
    char const* what;
    std::string matricula;  // 8 bytes: the field and its terminator byte
    std::string nome;       // 33 bytes
    std::string endereco;   // 33 bytes
    std::string periodo;    // the 4 bytes of the word
    std::string expected;
  } const cases[] = {
      {"fields padded with NUL", std::string("2024001\0", 8),
       std::string("Ana Lima\0", 9) + std::string(24, '\0'),
       std::string("Rua A 10\0", 9) + std::string(24, '\0'),
       std::string("\3\0\0\0", 4), "2024001 Ana Lima Rua A 10 3"},
      {"no NUL in any field or terminator byte", "1234567x", m32 + "y",
       e32 + "z", "\x71\x71\x71\x71",
       "1234567 " + m32 + " " + e32 + " 1903260017"},
      {"NUL inside, text after it", std::string("12") + '\0' + "4567" + '\0',
       std::string("Ana\0Lima", 9) + std::string(24, 'x'),
       std::string(31, 'e') + std::string("\0w", 2), std::string(4, '\0'),
       "12 Ana " + std::string(31, 'e') + " 0"},
      {"every field empty", std::string(8, '\0'), std::string(33, '\0'),
       std::string(33, '\0'), std::string("\x09\0\0\0", 4), "   9"},
      {"marker", "ZZZZZZZ" + std::string(1, '\0'), m32 + '\0', e32 + '\0',
       std::string("\1\0\0\0", 4), ""},
      {"marker without terminator", "ZZZZZZZZ", m32 + 'm', e32 + 'e',
       std::string("\1\0\0\0", 4), ""},
      {"shorter than the marker", std::string("ZZZZZZ\0\0", 8),
       std::string("N\0", 2) + std::string(31, '\0'),
       std::string("E\0", 2) + std::string(31, '\0'),
       std::string("\1\0\0\0", 4), "ZZZZZZ N E 1"},
      {"negative periodo", std::string("7\0\0\0\0\0\0\0", 8),
       std::string(33, '\0'), std::string(33, '\0'), "\xf9\xff\xff\xff",
       "7   -7"},
      {"INT32_MIN, the longest text", "1234567x", m32 + 'y', e32 + 'z',
       std::string("\0\0\0\x80", 4),
       "1234567 " + m32 + " " + e32 + " -2147483648"},
      {"INT32_MAX", std::string("7\0\0\0\0\0\0\0", 8), std::string(33, '\0'),
       std::string(33, '\0'), "\xff\xff\xff\x7f", "7   2147483647"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // A case of the wrong size would spill into the next field or leave '#' bytes inside its own,
    // and the comparison below would then test something else.
    ASSERT_EQ(c.matricula.size(), 8u);
    ASSERT_EQ(c.nome.size(), 33u);
    ASSERT_EQ(c.endereco.size(), 33u);
    ASSERT_EQ(c.periodo.size(), 4u);
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      SCOPED_TRACE(i);
      Image image;
      image.fill('#');
      // Written with plain numbers, not offsetSlot(), so a wrong offset in the format code cannot
      // also shift the expected places. For i = 2 the slot starts at 180 and its periodo takes
      // bytes 264 to 267, the last of the image.
      std::size_t const slot = 4 + 88 * static_cast<std::size_t>(i);
      put(image, slot + 8, c.matricula);
      put(image, slot + 16, c.nome);
      put(image, slot + 49, c.endereco);
      put(image, slot + 84, c.periodo);
      // The buffer has no room beyond the longest text. The text is taken by its length n, so it
      // needs no terminator.
      char text[kMaxTextLength];
      std::size_t const n =
          writeSlotText(text, SlotView::inImage(image.data(), i));
      ASSERT_LE(n, kMaxTextLength);
      EXPECT_EQ(std::string(text, n), c.expected);
    }
  }
}

TEST(BucketFormatTest, AddressesBucketsInSixtyFourBits) {
  // Buckets are numbered from 1 and start at (number - 1) * 268.
  EXPECT_EQ(offsetBucket(1), 0u);
  EXPECT_EQ(offsetBucket(2), 268u);
  // 268 for the bucket, 4 + 2 * 88 = 180 for the slot and 8 for the field give 456.
  EXPECT_EQ(offsetBucket(2) + offsetSlot(2) + kMatriculaOffset, 456u);
  // 16025999 * 268 - 268 wraps to 168 in 32 bits.
  EXPECT_EQ(offsetBucket(16025999), 4294967464u);
  // 2147483646 * 268, the start of the highest bucket that a 32-bit number can name.
  EXPECT_EQ(offsetBucket(INT32_MAX), 575525617128u);
}

}  // namespace

}  // namespace acesso
