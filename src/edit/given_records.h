// SPDX-License-Identifier: MIT
// The records given to acesso-edit: record lines in the student file's
// columns, from the command line or from standard input, each cut into a
// record as the load cuts one and warned about as the load warns.
#ifndef ACESSO_EDIT_GIVEN_RECORDS_H_
#define ACESSO_EDIT_GIVEN_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/rollback_journal.h"
#include "io/console.h"
#include "io/input_file.h"
#include "io/text_encoding.h"
#include "record/aluno.h"

namespace acesso {

// The most records that one call takes: about 15 MB held for them (a call
// of that many peaks at about 60 MB), and a journal of at most that many
// bucket images. A whole class is loaded
// instead.
constexpr std::size_t kMaxGivenRecords = kMostJournalImages;

struct GivenRecord {
  Aluno aluno;
  // Where it was given, as messages name it: the argument or the line of
  // standard input, from 1.
  std::string source;
  std::uint64_t line = 0;
};

// The records of lines, each one a record line; lines {"-"} reads standard
// input's lines instead, up to its first empty line, as the load reads the
// student file. A line that holds a byte of 0x80 or more is read as
// encoding says (readRecordColumns), as the load reads one. A line's
// faults are warned about as the load warns about them. A line that holds
// no registration number (an empty record) is refused: false, after saying
// so, as on a read error.
// Past max_records records the lines are refused, after saying so, before
// more are read: one call holds its records in memory, and so only a
// bounded number of them.
bool readGivenRecords(Console& console, std::vector<std::string> const& lines,
                      Encoding encoding, std::vector<GivenRecord>* records,
                      std::size_t max_records = kMaxGivenRecords);

// The records of input's lines, as readGivenRecords reads standard input's;
// source names input in messages.
bool readRecordLines(Console& console, InputFile& input,
                     std::string const& source, Encoding encoding,
                     std::size_t max_records,
                     std::vector<GivenRecord>* records);

// The registration number of a record, as it is stored.
std::string matriculaOf(Aluno const& aluno);

}  // namespace acesso

#endif  // ACESSO_EDIT_GIVEN_RECORDS_H_
