// SPDX-License-Identifier: MIT
#include "load/load_run.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/bucket_writer.h"
#include "format/bucket.h"
#include "io/input_file.h"
#include "load/line_reader.h"
#include "record/aluno.h"
#include "record/extrair_aluno.h"

namespace acesso {

namespace {

void echoRecord(OutputBuffer& out, Aluno const& aluno) {
  char* p = out.reserve(kMaxTextLength + 1);
  p += aluno.writeText(p);
  *p++ = '\n';
  out.commit(p);
}

// The index of the bucket's first free slot; the bucket has one.
int firstFreeSlot(Bucket const& bucket) {
  int i = 0;
  while (bucket.slots[i].status == SLOT_OCUPADO) ++i;
  return i;
}

// Gives the slots that the open group does not use a default record, so that
// no record of the group before is stored again.
void clearFreeSlots(Bucket& bucket) {
  for (Slot& slot : bucket.slots) {
    if (slot.status != SLOT_OCUPADO) slot = Slot();
  }
}

// After the empty line numbered empty_line that ends the records: counts the
// non-empty lines that follow and, when there are any, says on the error
// stream that they are not loaded. A read error ends the count and the
// warning is left out: the caller reports the error.
void warnUnloadedLines(LineReader& lines, InputFile const& file,
                       char const* name, std::uint64_t empty_line,
                       Console& console) {
  std::uint64_t rest = 0;
  std::string_view line;
  while (lines.next(&line)) rest += !line.empty();
  if (rest == 0 || !file.status().ok()) return;
  std::string message = "the records end at this empty line; ";
  message += std::to_string(rest);
  message += rest == 1 ? " line after it is not loaded"
                       : " lines after it are not loaded";
  console.warn(name, empty_line, message);
}

}  // namespace

bool runLoad(std::string const& students_path, std::string const& data_path,
             Console& console, int* data_descriptor) {
  if (data_descriptor != nullptr) *data_descriptor = -1;
  char const* const students = InputFile::messageName(students_path.c_str());
  char const* const data = data_path.c_str();
  Bucket bucket;
  InputFile student_file;
  BucketWriter data_file;

  if (!student_file.open(students_path.c_str()).ok()) {
    console.report(student_file.status());
    return false;
  }
  if (Status const opened = data_file.open(data); !opened.ok()) {
    console.report(opened);
    return false;
  }

  LineReader lines(student_file);
  std::string_view line;
  bool group_open = false;  // the bucket holds records not yet written
  std::uint64_t lines_read = 0;
  bool ended_by_empty_line = false;
  while (lines.next(&line)) {
    ++lines_read;
    if (line.empty()) {
      ended_by_empty_line = true;
      break;
    }
    // The record is cut from the line straight into the first free slot,
    // and echoed from there.
    int const i = firstFreeSlot(bucket);
    Slot& free_slot = bucket.slots[i];
    extrairAluno(line, free_slot.aluno);
    free_slot.status = SLOT_OCUPADO;
    echoRecord(console.out(), free_slot.aluno);
    // Each line typed at a terminal is echoed as soon as it is entered.
    if (student_file.interactive()) console.out().flush();
    group_open = true;
    if (i == SLOTS_POR_BUCKET - 1) {
      group_open = false;
      if (!data_file.append(bucket)) break;
      for (Slot& slot : bucket.slots) slot.status = SLOT_LIBERADO;
    }
  }

  // The lines after the empty line are read to their end too, so that a
  // read error anywhere in the file fails the load. At a terminal the empty
  // line ends the input: what would follow it is not typed yet.
  if (ended_by_empty_line && student_file.status().ok() &&
      !student_file.interactive()) {
    warnUnloadedLines(lines, student_file, students, lines_read, console);
  }
  if (!student_file.status().ok()) {
    console.report(student_file.status());
    return false;
  }
  student_file.close();
  if (group_open) clearFreeSlots(bucket);
  if ((group_open && !data_file.append(bucket)) || !data_file.close().ok()) {
    console.report(data_file.status());
    return false;
  }
  if (data_descriptor != nullptr)
    *data_descriptor = data_file.releaseReadable();
  return true;
}

}  // namespace acesso
