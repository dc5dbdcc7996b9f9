// SPDX-License-Identifier: MIT
// Slot and Bucket: the in-memory form of one bucket of the data file, three
// slots each holding a state word and one student record.
#ifndef ACESSO_FORMAT_BUCKET_H_
#define ACESSO_FORMAT_BUCKET_H_

#include <cstdint>

#include "record/aluno.h"

namespace acesso {

constexpr int SLOTS_POR_BUCKET = 3;

// Slot states. A free slot is any slot whose state is not SLOT_OCUPADO.
constexpr std::int32_t SLOT_VAZIO = 0;     // unused since the bucket was built
constexpr std::int32_t SLOT_OCUPADO = 1;   // holds a record of the open group
constexpr std::int32_t SLOT_LIBERADO = 2;  // written out; may be reused

struct Slot {
  std::int32_t status = SLOT_VAZIO;
  Aluno aluno;
};

struct Bucket {
  // Carries no information; kept under its domain name so that a decoded
  // bucket (in the tests) shows what the image held.
  std::uint32_t reservado = 0;
  Slot slots[SLOTS_POR_BUCKET];
};

}  // namespace acesso

#endif  // ACESSO_FORMAT_BUCKET_H_
