// SPDX-License-Identifier: MIT
// The check of one slot of a bucket image: its fields as the bytes hold
// them, the faults that would give a reader a wrong or cut record, and the
// bytes that readers skip but that hold something other than zero.
#ifndef ACESSO_FORMAT_BUCKET_CHECK_H_
#define ACESSO_FORMAT_BUCKET_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace acesso {

// Faults, one bit each, in the order they are named.
enum Fault : unsigned {
  kFaultState = 1u << 0,                  // the state is not 0, 1 or 2
  kFaultMatriculaUnterminated = 1u << 1,  // no NUL in matricula's 8 bytes
  kFaultNomeUnterminated = 1u << 2,       // no NUL in nome's 33 bytes
  kFaultEnderecoUnterminated = 1u << 3,   // no NUL in endereco's 33 bytes
};
constexpr int kFaultKinds = 4;

// Skipped bytes that are not zero, one bit each, in the order they are named.
enum Ignored : unsigned {
  kIgnoredReserved = 1u << 0,           // the bucket's reserved word
  kIgnoredHeader = 1u << 1,             // the slot's record header word
  kIgnoredMatriculaAfterNul = 1u << 2,  // a byte past matricula's first NUL
  kIgnoredNomeAfterNul = 1u << 3,       // a byte past nome's first NUL
  kIgnoredEnderecoAfterNul = 1u << 4,   // a byte past endereco's first NUL
  kIgnoredAlignment = 1u << 5,          // the two alignment bytes
};
constexpr int kIgnoredKinds = 6;

// The name of fault bit k (0 to kFaultKinds - 1), and of ignored bit k.
char const* faultName(int k);
char const* ignoredName(int k);

// Appends to dst the names of the fault bits set in faults, joined by ';'.
void appendFaultNames(std::string* dst, unsigned faults);
// The same for the ignored bits.
void appendIgnoredNames(std::string* dst, unsigned ignored);

// "empty", "occupied" or "released" for the states 0, 1 and 2; null for any
// other value.
// (A msgid: tables for a person show tr() of it.)
char const* stateName(std::int32_t status);

// One slot of an image, as found. The text fields point into the image: each
// is its bytes up to its first NUL, or its whole array (8, 33 or 33 bytes)
// when it has none.
struct SlotReport {
  std::int32_t status = 0;
  std::string_view matricula;
  std::string_view nome;
  std::string_view endereco;
  std::int32_t periodo = 0;
  unsigned faults = 0;   // Fault bits
  unsigned ignored = 0;  // Ignored bits
};

// Checks the slot at index (0 to 2) of the TAMANHO_BUCKET bytes at image.
SlotReport checkSlot(unsigned char const* image, int index);

}  // namespace acesso

#endif  // ACESSO_FORMAT_BUCKET_CHECK_H_
