// SPDX-License-Identifier: MIT
// Aluno: one student record with fixed-width text fields, and its text form.
// The widths below are those of the student file's columns and the stored
// record.
#ifndef ACESSO_RECORD_ALUNO_H_
#define ACESSO_RECORD_ALUNO_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace acesso {

// Widths of the text fields, in characters, without the terminating NUL.
constexpr std::int32_t COMPRIMENTO_MAT = 7;    // registration number
constexpr std::int32_t COMPRIMENTO_NOME = 32;  // name
constexpr std::int32_t COMPRIMENTO_END = 32;   // address

// A registration number equal to this marks a record as empty: its text form
// is the empty string. A default-built record holds it.
constexpr char kEmptyMarker[] = "ZZZZZZZ";

// Longest text form: the three fields at full width, three separating spaces
// and the eleven characters of "-2147483648".
constexpr std::size_t kMaxTextLength =
    COMPRIMENTO_MAT + COMPRIMENTO_NOME + COMPRIMENTO_END + 3 + 11;

// A stored text field: the field's whole width at bytes, all of it readable,
// of which the first length bytes are the text.
struct StoredField {
  char const* bytes;
  std::size_t length;
};

// Writes the text form of a record from its stored fields to dst, as
// Aluno::writeText does, and returns its length: matricula, nome and
// endereco are fields of COMPRIMENTO_MAT, COMPRIMENTO_NOME and COMPRIMENTO_END
// bytes. The listing formats records with it straight from the data file's
// bytes.
std::size_t writeFieldsText(char* dst, StoredField matricula, StoredField nome,
                            StoredField endereco, std::int32_t periodo);

class Aluno {
 public:
  Aluno();
  virtual ~Aluno();

  // Member-wise: all bytes of the three arrays, the period and the texts'
  // lengths are copied.
  Aluno(Aluno const&) = default;
  Aluno& operator=(Aluno const&) = default;

  char const* getMatricula() const { return matricula; }
  char const* getNome() const { return nome; }
  char const* getEndereco() const { return endereco; }
  std::int32_t getPeriodo() const { return periodo; }

  // Each setter copies the argument up to its terminator but never more than
  // the field's width, fills the rest of the width with NUL bytes and always
  // stores the terminator, so every byte of the field is defined afterwards.
  // A null argument counts as the empty text.
  void setMatricula(char const* value);
  void setNome(char const* value);
  void setEndereco(char const* value);

  // The same for a text of value.size() bytes that need not be terminated,
  // such as a piece of a line or of a bucket image: it is taken up to its
  // first NUL, if any, and never more than the field's width.
  void setMatricula(std::string_view value);
  void setNome(std::string_view value);
  void setEndereco(std::string_view value);

  void setPeriodo(std::int32_t const& value) { periodo = value; }

  // "matricula nome endereco periodo", fields exactly as stored; the empty
  // string when the registration number is the empty-record marker.
  std::string toString() const;

  // Writes the text form to dst, which has room for kMaxTextLength
  // bytes, with no terminator, and returns its length; bytes of that room
  // past the text may change too. This is toString without the allocation,
  // for the program's output loops.
  std::size_t writeText(char* dst) const;

 private:
  char matricula[COMPRIMENTO_MAT + 1];
  char nome[COMPRIMENTO_NOME + 1];
  char endereco[COMPRIMENTO_END + 1];
  std::int32_t periodo;
  // The length of each field's text, kept by the setters, so that writing
  // the text form needs no scan of the fields.
  std::uint8_t matricula_length_;
  std::uint8_t nome_length_;
  std::uint8_t endereco_length_;
};

}  // namespace acesso

#endif  // ACESSO_RECORD_ALUNO_H_
