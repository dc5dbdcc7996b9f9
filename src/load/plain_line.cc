// SPDX-License-Identifier: MIT
#include "load/plain_line.h"

#include "format/coding.h"

namespace acesso {

namespace {

// Copies the field of width N that starts at column of the line to the
// slot's bytes at offset, with its NUL.
template <std::size_t N>
void storeField(unsigned char* slot, std::size_t offset, char const* line,
                std::size_t column) {
  std::memcpy(slot + offset, line + column, N);
  slot[offset + N] = 0;
}

// Copies the field of width N that starts at column of the line to the
// echo, and a space after it; returns where the echo goes on.
template <std::size_t N>
char* echoField(char* echo, char const* line, std::size_t column) {
  std::memcpy(echo, line + column, N);
  echo[N] = ' ';
  return echo + N + 1;
}

}  // namespace

std::size_t cutPlainLine(char const* line, unsigned char* slot, char* echo) {
  char const digit = line[kPeriodoColumn];
  bool const is_digit = digit >= '0' && digit <= '9';
  std::int32_t const periodo = is_digit ? digit - '0' : 0;
  encodeFixed32(slot + kStatusOffset, SLOT_OCUPADO);
  encodeFixed32(slot + kHeaderOffset, std::uint32_t{0});
  storeField<COMPRIMENTO_MAT>(slot, kMatriculaOffset, line, kMatriculaColumn);
  storeField<COMPRIMENTO_NOME>(slot, kNomeOffset, line, kNomeColumn);
  storeField<COMPRIMENTO_END>(slot, kEnderecoOffset, line, kEnderecoColumn);
  std::memset(slot + kAlignmentOffset, 0, kAlignmentSize);
  encodeFixed32(slot + kPeriodoOffset, periodo);
  // A record whose registration number is the empty marker has the empty
  // text form.
  if (std::memcmp(line + kMatriculaColumn, kEmptyMarker, COMPRIMENTO_MAT) ==
      0) {
    *echo = '\n';
    return 1;
  }
  char* p = echoField<COMPRIMENTO_MAT>(echo, line, kMatriculaColumn);
  p = echoField<COMPRIMENTO_NOME>(p, line, kNomeColumn);
  p = echoField<COMPRIMENTO_END>(p, line, kEnderecoColumn);
  p[0] = is_digit ? digit : '0';
  p[1] = '\n';
  return static_cast<std::size_t>(p + 2 - echo);
}

}  // namespace acesso
