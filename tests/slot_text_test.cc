// SPDX-License-Identifier: MIT
#include "listing/slot_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "format/bucket_format.h"
#include "format/coding.h"

namespace acesso {

namespace {

// A slot's bytes: each text field filled to its width from text, the bytes
// past text NUL, the byte after each field given, and the period.
struct SlotBytes {
  unsigned char bytes[kSlotSize] = {};

  SlotBytes(std::string const& matricula, std::string const& nome,
            std::string const& endereco, std::int32_t periodo,
            unsigned char after = 0) {
    put(kMatriculaOffset, COMPRIMENTO_MAT, matricula, after);
    put(kNomeOffset, COMPRIMENTO_NOME, nome, after);
    put(kEnderecoOffset, COMPRIMENTO_END, endereco, after);
    encodeFixed32(bytes + kPeriodoOffset, periodo);
  }

  void put(std::size_t offset, std::size_t width, std::string const& text,
           unsigned char after) {
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
      bytes[offset + i] = static_cast<unsigned char>(text[i]);
    }
    bytes[offset + width] = after;
  }
};

std::string full(char c, std::size_t width) { return std::string(width, c); }

// Every slot gives the line of the text that writeSlotText gives: the full
// fields through the one copy, any NUL in a field (at its first or last
// byte), the empty record's marker, whatever the bytes after the fields
// hold, a period of one digit and any other.
TEST(SlotTextTest, WritesWhatTheFieldReaderWrites) {
  std::string const mat = "2021001";
  std::string const nome = full('n', COMPRIMENTO_NOME);
  std::string const end = full('e', COMPRIMENTO_END);
  std::string const cut_nome = "Ana" + std::string(1, '\0') + "Rosa";
  // One byte short of a full name or address: a NUL in its last byte.
  std::string const nul_last = full('x', COMPRIMENTO_END - 1);
  struct Case {
    char const* what;
    SlotBytes slot;
    bool holds_nul;    // in a text field
    std::string want;  // empty: as writeSlotText, checked below
  } const cases[] = {
      {"full fields", {mat, nome, end, 7}, false,
       mat + " " + nome + " " + end + " 7"},
      {"full fields, bytes after them not NUL", {mat, nome, end, 3, 'X'},
       false, ""},
      {"a period of many digits", {mat, nome, end, -2147483647 - 1}, false,
       ""},
      {"a period of two digits", {mat, nome, end, 42}, false, ""},
      {"a period of 0", {mat, nome, end, 0}, false,
       mat + " " + nome + " " + end + " 0"},
      {"a period of 9", {mat, nome, end, 9}, false,
       mat + " " + nome + " " + end + " 9"},
      {"a negative period", {mat, nome, end, -1}, false, ""},
      {"a short registration number", {"12", nome, end, 1}, true, ""},
      {"a NUL last in the registration number", {"123456", nome, end, 1},
       true, ""},
      {"a NUL first in the name", {mat, "", end, 1}, true, ""},
      {"a NUL inside the name", {mat, cut_nome, end, 1}, true, ""},
      {"a NUL last in the name", {mat, nul_last, end, 1}, true, ""},
      {"a NUL last in the address", {mat, nome, nul_last, 1}, true, ""},
      {"all fields empty", {"", "", "", 0}, true, ""},
      {"the empty record's marker", {kEmptyMarker, nome, end, 1}, false, ""},
      {"the marker cut short", {"ZZZZZZ", nome, end, 1}, true, ""},
      {"bytes from 0x80", {mat, full('\xe9', COMPRIMENTO_NOME), end, 2}, false,
       ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    SlotView const view(c.slot.bytes);
    char expected[kMaxTextLength];
    std::string const by_fields =
        std::string(expected, writeSlotText(expected, view)) + " \n";
    char line[kMaxRecordLineLength];
    std::string const listed(
        line, static_cast<std::size_t>(writeListedRecordLine(line, view) - line));
    EXPECT_EQ(listed, by_fields);
    if (!c.want.empty()) {
      EXPECT_EQ(listed, c.want + " \n");
    }
    EXPECT_EQ(textFieldsHoldNulByWords(c.slot.bytes), c.holds_nul);
    // Each way of copying the fields copies them whole and finds the NUL.
    std::string const fields(
        reinterpret_cast<char const*>(c.slot.bytes) + kMatriculaOffset,
        kFieldsSpan);
    char by_words[kFieldsCopySize];
    EXPECT_EQ(copyTextFieldsByWords(by_words, c.slot.bytes), c.holds_nul);
    EXPECT_EQ(std::string(by_words, kFieldsSpan), fields);
#if defined(__SSE2__)
    char by_sse2[kFieldsCopySize];
    EXPECT_EQ(copyTextFieldsBySse2(by_sse2, c.slot.bytes), c.holds_nul);
    EXPECT_EQ(std::string(by_sse2, kFieldsSpan), fields);
#endif
  }
}

}  // namespace

}  // namespace acesso
