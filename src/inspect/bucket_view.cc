// SPDX-License-Identifier: MIT
#include "inspect/bucket_view.h"

#include <cstddef>
#include <string_view>

#include "format/bucket_check.h"
#include "format/bucket_format.h"
#include "format/coding.h"
#include "i18n/translate.h"
#include "io/escape.h"
#include "io/text_encoding.h"
#include "io/text.h"

namespace acesso {

namespace {

// Prints one bucket image as aligned text lines, one per field. appendBucketView writes the
// heading and the reserved word, then calls appendSlot for each slot, which checks the slot once
// and walks kSlotLayout. For each entry describe supplies the name, value and mark bits,
// appendSlot adds the position, and appendLine lays out the columns and adds a note when the
// slot's report has the field's bit set. Everything is appended to the caller's string.
constexpr std::size_t kOffsetColumn = 6;
constexpr std::size_t kSizeColumn = 4;
// Fits the longest names, such as "slot 3 matricula": 7 characters of prefix and 9 of field name.
constexpr std::size_t kFieldColumn = 16;
// The hex of the largest field, 33 bytes: 66 digits and 8 spaces.
constexpr std::size_t kBytesColumn = 74;

// A space goes before bytes 4, 8 and so on, so the 5 bytes 01 to 05 give "01020304 05".
std::string hexBytes(unsigned char const* bytes, std::size_t n) {
  std::string hex;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i % 4 == 0) hex.push_back(' ');
    hex.push_back(kHexDigits[bytes[i] >> 4]);
    hex.push_back(kHexDigits[bytes[i] & 0xf]);
  }
  return hex;
}

// The index of the one bit set in bit.
int bitIndex(unsigned bit) {
  // Needs exactly one bit set: 4 gives 2, while 0 would never meet the end condition. appendLine
  // calls this only after the bit has matched, which rules 0 out.
  int k = 0;
  while ((bit >> k) != 1u) ++k;
  return k;
}

// What one line shows: where the field is, its name and value, and which
// fault and ignored bits of its slot belong to it.
struct FieldLine {
  std::uint64_t offset;
  std::size_t size;
  std::string name;
  std::string value;
  unsigned fault;
  unsigned ignored;
};

void appendLine(std::string* dst, unsigned char const* bytes,
                FieldLine const& line, SlotReport const& slot) {
  appendRight(dst, std::to_string(line.offset), kOffsetColumn);
  dst->push_back(' ');
  appendRight(dst, std::to_string(line.size), kSizeColumn);
  dst->push_back(' ');
  appendLeft(dst, line.name, kFieldColumn);
  dst->push_back(' ');
  appendLeft(dst, hexBytes(bytes, line.size), kBytesColumn);
  dst->push_back(' ');
  dst->append(line.value);
  if (slot.faults & line.fault) {
    dst->append("  ").append(tr("fault:")).append(" ");
    dst->append(faultName(bitIndex(line.fault)));
  }
  if (slot.ignored & line.ignored) {
    dst->append("  ").append(tr("ignored:")).append(" ");
    dst->append(ignoredName(bitIndex(line.ignored)));
  }
  dst->push_back('\n');
}

std::string quoted(std::string_view text, bool show_utf8) {
  std::string value = "\"";
  std::string shown;
  if (show_utf8) appendDisplayed(&shown, text);
  appendEscaped(&value, show_utf8 ? std::string_view(shown) : text);
  value.push_back('"');
  return value;
}

std::string stateValue(std::int32_t status) {
  char const* const name = stateName(status);
  std::string value = std::to_string(status);
  if (name != nullptr) value.append(" ").append(tr(name));
  return value;
}

// The value of a field of slot, and its fault and ignored bits.
FieldLine describe(FieldLayout const& f, unsigned char const* bytes,
                   SlotReport const& slot, bool show_utf8) {
  switch (f.field) {
    case SlotField::kStatus:
      return {0, 0, "state", stateValue(slot.status), kFaultState, 0};
    case SlotField::kHeader:
      return {0,        0,
              "header", std::to_string(decodeSignedFixed32(bytes)),
              0,        kIgnoredHeader};
    case SlotField::kMatricula:
      return {0,
              0,
              "matricula",
              quoted(slot.matricula, show_utf8),
              kFaultMatriculaUnterminated,
              kIgnoredMatriculaAfterNul};
    case SlotField::kNome:
      return {0,
              0,
              "nome",
              quoted(slot.nome, show_utf8),
              kFaultNomeUnterminated,
              kIgnoredNomeAfterNul};
    case SlotField::kEndereco:
      return {0,
              0,
              "endereco",
              quoted(slot.endereco, show_utf8),
              kFaultEnderecoUnterminated,
              kIgnoredEnderecoAfterNul};
    case SlotField::kAlignment:
      return {0,           0,
              "alignment", std::to_string(bytes[0] | (bytes[1] << 8)),
              0,           kIgnoredAlignment};
    case SlotField::kPeriodo:
      return {0, 0, "periodo", std::to_string(slot.periodo), 0, 0};
  }
  return {0, 0, "", "", 0, 0};
}

void appendSlot(std::string* dst, unsigned char const* image,
                std::uint64_t start, int index, bool show_utf8) {
  SlotReport const slot = checkSlot(image, index);
  std::string const prefix = "slot " + std::to_string(index + 1) + " ";
  for (FieldLayout const& f : kSlotLayout) {
    std::size_t const at = offsetSlot(index) + f.offset;
    FieldLine line = describe(f, image + at, slot, show_utf8);
    line.offset = start + at;
    line.size = f.size;
    line.name = prefix + line.name;
    appendLine(dst, image + at, line, slot);
  }
}

}  // namespace

void appendBucketView(std::string* dst, unsigned char const* image,
                      std::uint64_t number, std::uint64_t buckets,
                      bool show_utf8) {
  std::uint64_t const start = offsetBucket(static_cast<std::int64_t>(number));
  dst->append(fill(tr("bucket %s of %s, bytes %s to %s"),
                   {std::to_string(number), std::to_string(buckets),
                    std::to_string(start),
                    std::to_string(start + TAMANHO_BUCKET - 1)}));
  dst->append("\n");
  appendRight(dst, tr("offset"), kOffsetColumn);
  dst->push_back(' ');
  // TRANSLATORS: the bucket view's column headings, in columns of 4, 16
  // and 74 characters.
  appendRight(dst, tr("size"), kSizeColumn);
  dst->push_back(' ');
  appendLeft(dst, tr("field"), kFieldColumn);
  dst->push_back(' ');
  appendLeft(dst, tr("bytes"), kBytesColumn);
  dst->append(" ").append(tr("value")).append("\n");

  SlotReport const first = checkSlot(image, 0);
  FieldLine const reserved = {
      start,      kWordSize,
      "reserved", std::to_string(decodeSignedFixed32(image)),
      0,          kIgnoredReserved};
  appendLine(dst, image, reserved, first);
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) appendSlot(dst, image, start, i, show_utf8);
}

}  // namespace acesso
