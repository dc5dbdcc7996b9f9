// SPDX-License-Identifier: MIT
// A record's text form as it is shown under a UTF-8 character set: each
// field that is not valid UTF-8 taken as the data file's Windows-1252 text
// and converted, each field on its own.
#ifndef ACESSO_RECORD_DISPLAYED_TEXT_H_
#define ACESSO_RECORD_DISPLAYED_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/text_encoding.h"
#include "record/aluno.h"
#include "record/character_line.h"

namespace acesso {

// Longest displayed text form: the three fields converted at full width,
// three spaces and the period's eleven characters.
constexpr std::size_t kMaxDisplayedTextLength =
    displayedSize(COMPRIMENTO_MAT + COMPRIMENTO_NOME + COMPRIMENTO_END) + 3 +
    11;

// writeFieldsText with each field shown (writeDisplayed): dst has room for
// kMaxDisplayedTextLength bytes, and each field its whole width of bytes to
// read, as writeFieldsText takes them. Returns the length written; bytes of
// dst past it may change too.
std::size_t writeDisplayedFieldsText(char* dst, StoredField matricula,
                                     StoredField nome, StoredField endereco,
                                     std::int32_t periodo);

// The same for aluno's fields.
std::size_t writeDisplayedText(char* dst, Aluno const& aluno);

// The same for aluno, read by characters from the UTF-8 line wide, whose
// fields start at the bytes that source gives and show as that line holds
// them (source.exact): copied from it, with no conversion.
std::size_t writeSourceText(char* dst, Aluno const& aluno,
                            std::string_view wide, ColumnSource const& source);

// The same for a record whose registration number is not the empty marker
// and whose period is periodo.
std::size_t writeSourceFields(char* dst, std::string_view wide,
                              ColumnSource const& source,
                              std::int32_t periodo);

}  // namespace acesso

#endif  // ACESSO_RECORD_DISPLAYED_TEXT_H_
