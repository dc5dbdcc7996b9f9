// SPDX-License-Identifier: MIT
// A record's text form as it is shown under a UTF-8 character set: each
// field that is not valid UTF-8 taken as the data file's Windows-1252 text
// and converted, each field on its own.
#ifndef ACESSO_RECORD_DISPLAYED_TEXT_H_
#define ACESSO_RECORD_DISPLAYED_TEXT_H_

#include <cstddef>
#include <cstdint>

#include "io/text_encoding.h"
#include "record/aluno.h"

namespace acesso {

// Longest displayed text form: the three fields converted at full width,
// three spaces and the period's eleven characters.
constexpr std::size_t kMaxDisplayedTextLength =
    displayedSize(COMPRIMENTO_MAT + COMPRIMENTO_NOME + COMPRIMENTO_END) + 3 +
    11;

// writeFieldsText with each field shown (writeDisplayed): dst has room for
// kMaxDisplayedTextLength bytes. Returns the length written.
std::size_t writeDisplayedFieldsText(char* dst, StoredField matricula,
                                     StoredField nome, StoredField endereco,
                                     std::int32_t periodo);

// The same for aluno's fields.
std::size_t writeDisplayedText(char* dst, Aluno const& aluno);

}  // namespace acesso

#endif  // ACESSO_RECORD_DISPLAYED_TEXT_H_
