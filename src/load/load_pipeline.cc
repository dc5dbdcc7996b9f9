// SPDX-License-Identifier: MIT
#include "load/load_pipeline.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "format/bucket.h"
#include "format/bucket_format.h"
#include "io/escape.h"
#include "io/line_count.h"
#include "io/text_encoding.h"
#include "load/plain_line.h"
#include "port/memory.h"
#include "record/aluno.h"
#include "record/character_line.h"
#include "record/displayed_text.h"
#include "record/extrair_aluno.h"
#include "record/line_fault.h"

namespace acesso {

namespace {

// The most bytes that a block's lines take: records lines of all the kept
// columns and their LF, and a byte more each, so that even a block of one
// record holds such a line whole and keeps a byte free for the LF of a last
// line that has none (readLines). Whole lines fill it as far as they fit; a
// line that fits in no block, and a line typed at a terminal, take their
// kept part.
std::size_t lineRoom(std::size_t records) {
  return records * (kRecordLineLength + 2);
}

// The room that the lines have: lineRoom, and one more kept part in
// characters (kMaxColumnBytes) with its LF, so that a block of kept parts
// holds at least one, and goes on while it holds no more than lineRoom.
std::size_t keptRoom(std::size_t records) {
  return lineRoom(records) + kMaxColumnBytes + 1;
}

// The room that a block's data bytes need at most: its records may touch
// one bucket more than they fill, and the last block completes its bucket.
std::size_t dataRoom(std::size_t records) {
  return ((records + SLOTS_POR_BUCKET - 1) / SLOTS_POR_BUCKET + 1) *
         TAMANHO_BUCKET;
}

// size rounded up to a multiple of 64, so that the buffer after it starts
// on a cache line of its own.
std::size_t roundUp(std::size_t size) { return (size + 63) / 64 * 64; }

// A record line with a fault, as work() notes it for write().
struct FaultyLine {
  std::uint64_t line;    // from 1
  LineFault fault;       // any()
  std::size_t echo_end;  // where the line's echo ends in the block's echo
};

class LoadBlock : public PipelineBlock {
 public:
  // Makes the buffers for records records, in one piece of memory, so
  // that a block's first fill faults in as few pages as the system allows;
  // false when memory runs out.
  // echo_line is the room of one record's echo line.
  bool make(std::size_t records, std::size_t echo_line) {
    std::size_t const line_room = roundUp(keptRoom(records));
    std::size_t const echo_room = roundUp(records * echo_line);
    if (!memory.allocate(line_room + echo_room + dataRoom(records))) {
      return false;
    }
    lines = memory.data();
    echo = lines + line_room;
    data = reinterpret_cast<unsigned char*>(echo + echo_room);
    return true;
  }

  // read()'s.
  std::uint64_t first = 0;   // the index of the first line, from 0
  std::size_t count = 0;     // lines
  bool last = false;         // the block ends the input
  bool read_failed = false;  // and ends it at a read error
  // Whether the lines are kept parts already, as the line reader cut them
  // (a long line's block, a terminal's lines); otherwise each is as the file
  // holds it, and work() cuts it.
  bool cut = false;
  // Where the three buffers below lie.
  LargeMemory memory;
  // The lines, each ended by its LF.
  char* lines = nullptr;
  std::size_t lines_size = 0;

  // work()'s.
  std::uint64_t empty_line = 0;  // the number of the empty line, or 0
  std::uint64_t nonempty = 0;    // non-empty lines, after the empty line
                                 // when there is one
  char* echo = nullptr;
  std::size_t echo_size = 0;
  unsigned char* data = nullptr;
  std::size_t data_size = 0;
  // The first lines with a fault, in order, and how many there are in all.
  FaultyLine faulty[LoadPhase::kNamedFaults];
  std::size_t faulty_noted = 0;
  std::uint64_t faulty_count = 0;
  // Whether a line holds a byte of 0x80 or more that was looked at.
  bool non_ascii = false;

  // writeLead()'s: whether the data file took the block's bytes (or it
  // needed none).
  bool stored = false;
  // write()'s: whether the block holds records, the records having not
  // ended in a block before.
  bool holds_records = false;
};

// Notes the record line of index record, whose echo ends at echo_end, when
// it has a fault; text_fault holds what the reading of its text found.
void noteFault(LoadBlock& block, std::string_view line, std::uint64_t record,
               std::size_t echo_end, LineFault fault = LineFault()) {
  findLineFault(line, record == 0, &fault);
  if (!fault.any()) return;
  if (block.faulty_noted < LoadPhase::kNamedFaults) {
    block.faulty[block.faulty_noted++] = {record + 1, fault, echo_end};
  }
  ++block.faulty_count;
}

// The last line end in the n bytes at begin, or null. Lines are short, so
// it is found a few bytes from the end.
char const* lastLineEnd(char const* begin, std::size_t n) {
  for (char const* p = begin + n; p != begin;) {
    if (*--p == '\n') return p;
  }
  return nullptr;
}

// The lines in [begin, end), each ended by its LF, whose kept part is not
// empty; cut says that they are kept parts already.
std::uint64_t countNonEmptyLines(char const* begin, char const* end, bool cut) {
  std::uint64_t count = 0;
  while (begin != end) {
    char const* const lf = static_cast<char const*>(
        std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    std::size_t const length = static_cast<std::size_t>(lf - begin);
    count += cut ? length != 0 : !keptLine(begin, length).empty();
    begin = lf + 1;
  }
  return count;
}

// The n-th line end (from 1) in [begin, end), which holds at least n.
char const* nthLineEnd(char const* begin, char const* end, std::size_t n) {
  char const* lf = begin - 1;
  for (; n > 0; --n) {
    lf = static_cast<char const*>(
        std::memchr(lf + 1, '\n', static_cast<std::size_t>(end - lf - 1)));
  }
  return lf;
}

// Writes the n bytes of echo lines at echo on the console's output, as
// they are; at a terminal each record's bytes escaped, its LF as it is. The
// echo holds no other LF (a line ends at its first) and no structure but
// the record's own spaces, so the escaping is done here, a line at a time,
// and needs no room in the blocks. Returns once the stream has them.
void writeEcho(Console& console, char const* echo, std::size_t n) {
  OutputBuffer& out = console.out();
  if (!console.outputIsTerminal()) {
    out.writeThrough(echo, n);
    return;
  }
  char line[escapedSize(kMaxDisplayedTextLength) + 1];
  char const* const end = echo + n;
  while (echo != end) {
    char const* const lf = static_cast<char const*>(
        std::memchr(echo, '\n', static_cast<std::size_t>(end - echo)));
    assert(lf != nullptr &&
           lf - echo <= std::ptrdiff_t{kMaxDisplayedTextLength});
    char* p = writeEscaped(
        line, std::string_view(echo, static_cast<std::size_t>(lf - echo)));
    *p++ = '\n';
    out.append(line, static_cast<std::size_t>(p - line));
    echo = lf + 1;
  }
  out.flush();
}

// Where work() stands in a block: the next line, the end of the lines, where
// the next echo line and data bytes go, and the index of the next record.
struct BlockCut {
  char const* p;
  char const* end;
  char* echo;
  unsigned char* data;
  std::uint64_t record;
};

// Starts the next record's slot: a bucket's first slot follows its
// reserved word.
void startSlot(BlockCut& cut) {
  if (cut.record % SLOTS_POR_BUCKET == 0) {
    encodeReservedWord(cut.data);
    cut.data += kWordSize;
  }
}

// Cuts the plain line at cut.p (isPlainLine) into its slot and echo line.
// Its only fault can be the period column's.
void cutPlain(LoadBlock& block, BlockCut& cut, bool echo) {
  startSlot(cut);
  std::size_t const echo_size = cutPlainLine(cut.p, cut.data, cut.echo);
  if (echo) cut.echo += echo_size;
  cut.data += kSlotSize;
  char const digit = cut.p[kPeriodoColumn];
  if (digit < '0' || digit > '9') {
    noteFault(block, std::string_view(cut.p, kRecordLineLength), cut.record,
              static_cast<std::size_t>(cut.echo - block.echo));
  }
  cut.p += kPlainLineSize;
  ++cut.record;
}

// How the lines that hold a byte of 0x80 or more are read, and whether the
// echo shows record text in UTF-8.
struct TextReading {
  Encoding encoding;
  bool shown_utf8;
};

// Cuts the line at cut.p as cutPlain does when it is a Latin line
// (readLatinLine), its echo in UTF-8 copied from the line where the echo
// shows UTF-8; false when it is not one.
bool cutLatin(LoadBlock& block, BlockCut& cut, bool echo,
              TextReading const& reading) {
  char columns[kRecordLineLength];
  ColumnSource source;
  std::size_t const size = readLatinLine(
      cut.p, static_cast<std::size_t>(cut.end - cut.p), columns, &source);
  if (size == 0) return false;
  block.non_ascii = true;
  startSlot(cut);
  std::size_t echo_size = cutPlainLine(columns, cut.data, cut.echo);
  if (reading.shown_utf8 && echo_size > 1) {
    echo_size = writeSourceFields(cut.echo, std::string_view(cut.p, size),
                                  source, columns[kPeriodoColumn] - '0');
    cut.echo[echo_size++] = '\n';
  }
  if (echo) cut.echo += echo_size;
  cut.data += kSlotSize;
  cut.p += size;
  ++cut.record;
  return true;
}

// A line's text as cutLine reads it: its columns (readRecordColumns) where
// its kept part holds a byte of 0x80 or more and the encoding looks at it.
struct LineText {
  bool read = false;
  std::string_view wide;  // the kept part in characters
  LineFault fault;
  ColumnSource source;
  char columns[kRecordLineLength];
};

// Reads the text of the line of length bytes at start, whose kept part is
// *line, into *text, and sets *line to the columns to cut.
void readText(LoadBlock& block, char const* start, std::size_t length,
              bool nul, TextReading const& reading, std::string_view* line,
              LineText* text) {
  if (reading.encoding == Encoding::kBytes || !holdsHighByte(*line)) return;
  block.non_ascii = true;
  text->read = true;
  text->wide = block.cut ? std::string_view(start, length)
                         : keptLine(start, length, nul, kMaxColumnBytes);
  *line = readRecordColumns(text->wide, reading.encoding, text->columns,
                            &text->fault, &text->source);
}

// Writes the echo line of slot's record, whose line's text is text.
void writeEchoLine(BlockCut& cut, Slot const& slot, LineText const& text,
                   TextReading const& reading) {
  if (!text.read || !reading.shown_utf8) {
    cut.echo += slot.aluno.writeText(cut.echo);
  } else if (text.source.exact) {
    // A line read by characters shows as it was written.
    cut.echo += writeSourceText(cut.echo, slot.aluno, text.wide, text.source);
  } else {
    cut.echo += writeDisplayedText(cut.echo, slot.aluno);
  }
  *cut.echo++ = '\n';
}

// Cuts any other line at cut.p into its record, through slot, and echoes
// and encodes it from there: its kept part (keptLine), unless the block's
// lines are kept parts already, read as its text says (readText); nul and
// tab say whether the block holds a NUL and a tab. False at the empty line,
// which ends the records.
bool cutLine(LoadBlock& block, BlockCut& cut, Slot& slot, bool nul, bool tab,
             bool echo, TextReading const& reading) {
  char const* const lf = static_cast<char const*>(
      std::memchr(cut.p, '\n', static_cast<std::size_t>(cut.end - cut.p)));
  std::size_t const length = static_cast<std::size_t>(lf - cut.p);
  std::string_view line =
      block.cut ? std::string_view(cut.p, length).substr(0, kRecordLineLength)
                : keptLine(cut.p, length, nul);
  LineText text;
  readText(block, cut.p, length, nul, reading, &line, &text);
  cut.p = lf + 1;
  if (line.empty()) {
    block.empty_line = cut.record + 1;
    return false;
  }
  assert(cut.record - block.first < block.count);
  extrairAluno(line, slot.aluno);
  if (echo) writeEchoLine(cut, slot, text, reading);
  // A period of 0 from anything but a '0' in the period column is a fault
  // (a line short of that column, and headings, among them), and so are a
  // tab in the block and a fault of the line's text.
  if (tab || (text.read && text.fault.any()) ||
      (slot.aluno.getPeriodo() == 0 &&
       (line.size() != kRecordLineLength || line[kPeriodoColumn] != '0'))) {
    noteFault(block, line, cut.record,
              static_cast<std::size_t>(cut.echo - block.echo), text.fault);
  }
  startSlot(cut);
  encodeSlot(cut.data, slot);
  cut.data += kSlotSize;
  ++cut.record;
  return true;
}

// Cuts the block's lines from cut.p on into records, up to the empty line
// or the end of the lines: each plain line straight into its slot and echo
// (cutPlainLine), any other through a record (cutLine), read as reading
// says.
void cutLines(LoadBlock& block, BlockCut& cut, bool echo,
              TextReading const& reading) {
  // A NUL or a tab is rare in a student file: one search of the whole block
  // for each costs less than a search of every line. A block of kept parts
  // holds no NUL.
  std::size_t const size = static_cast<std::size_t>(cut.end - cut.p);
  bool const nul = !block.cut && std::memchr(cut.p, '\0', size) != nullptr;
  bool const tab = std::memchr(cut.p, '\t', size) != nullptr;
  block.non_ascii = false;
  bool const latin = reading.encoding == Encoding::kAuto ||
                     reading.encoding == Encoding::kUtf8;
  Slot slot;
  slot.status = SLOT_OCUPADO;
  while (cut.p != cut.end) {
    if (static_cast<std::size_t>(cut.end - cut.p) >= kPlainLineSize &&
        isPlainLine(cut.p)) {
      assert(cut.record - block.first < block.count);
      cutPlain(block, cut, echo);
    } else if (latin && cutLatin(block, cut, echo, reading)) {
      continue;
    } else if (!cutLine(block, cut, slot, nul, tab, echo, reading)) {
      return;
    }
  }
}

}  // namespace

LoadPhase::LoadPhase(InputFile& students, LineReader& lines, Console& console,
                     BucketWriter& data, std::size_t records_per_block,
                     char const* students_name, bool echo)
    : students_(students),
      lines_(lines),
      console_(console),
      data_(data),
      records_per_block_(
          std::clamp<std::size_t>(records_per_block, 1, kRecordsPerBlock)),
      students_name_(students_name),
      echo_(echo),
      data_apart_(data.regularFile()) {}

std::unique_ptr<PipelineBlock> LoadPhase::newBlock() {
  std::unique_ptr<LoadBlock> block(new (std::nothrow) LoadBlock);
  // Shown in UTF-8, a record's echo may take the room of its fields
  // converted.
  std::size_t const echo_line = (console_.showsUtf8() ? kMaxDisplayedTextLength
                                                      : kMaxTextLength) +
                                1;
  if (block == nullptr || !block->make(records_per_block_, echo_line)) {
    return nullptr;
  }
  return block;
}

PipelinePhase::Read LoadPhase::read(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  block.first = next_line_;
  block.count = 0;
  block.lines_size = 0;
  block.last = false;
  block.read_failed = false;
  block.cut = false;
  block.stored = false;
  Read const read =
      students_.interactive() ? readTyped(block) : readLines(block);
  next_line_ += block.count;
  return read;
}

PipelinePhase::Read LoadPhase::readLines(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  std::size_t const room = lineRoom(records_per_block_);
  for (;;) {
    if (block.count == records_per_block_) return Read::kBlock;
    // What has come is echoed before a read that could wait.
    if (block.count > 0 && students_.mayWait()) return Read::kBlock;
    // One byte stays free for the LF of a last line that has none.
    std::size_t const space = room - block.lines_size;
    if (space < 2) return Read::kBlock;
    char* const at = block.lines + block.lines_size;
    // No more than the input's buffer holds, so that the bytes after the
    // last whole line can be put back there, and a pipe is read as far as
    // it has come.
    std::size_t const want =
        space - 1 < students_.capacity() ? space - 1 : students_.capacity();
    char const* lf = nullptr;
    std::size_t const got = readToLineEnd(at, want, &lf);
    if (!students_.status().ok()) {
      // The whole lines read before the error are loaded first.
      block.last = block.read_failed = true;
      if (lf != nullptr) takeLines(block, at, lf, got);
      return Read::kLast;
    }
    if (lf == nullptr) return readWithoutLineEnd(block, at, got, want);
    takeLines(block, at, lf, got);
    // Input that comes as it is written (a pipe, a terminal) is echoed a
    // read at a time, as it comes.
    if (block.count == records_per_block_ || want == space - 1 ||
        !students_.regular()) {
      return Read::kBlock;
    }
  }
}

std::size_t LoadPhase::readToLineEnd(char* at, std::size_t want,
                                     char const** lf) {
  std::size_t got = students_.read(at, want);
  *lf = lastLineEnd(at, got);
  // Input that comes as it is written gives a read at a time (a regular
  // file fills the room at once): a line that a read cuts is read on to
  // its end, or as far as the room goes.
  while (*lf == nullptr && got < want && students_.status().ok() &&
         !students_.atEnd()) {
    std::size_t const more = students_.read(at + got, want - got);
    *lf = lastLineEnd(at + got, more);
    got += more;
  }
  return got;
}

PipelinePhase::Read LoadPhase::readWithoutLineEnd(PipelineBlock& base,
                                                  char* at, std::size_t got,
                                                  std::size_t want) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  if (got < want) {
    // The end of the file: a last line without its LF is a line all the
    // same, and even empty the last block completes the last bucket.
    if (got > 0) {
      at[got] = '\n';
      block.lines_size += got + 1;
      ++block.count;
    }
    block.last = true;
    return Read::kLast;
  }
  // No line ends in all that the block has room for: the line goes to a
  // block of its own, which the line reader cuts to its kept part.
  students_.unread(at, got);
  if (block.count > 0) return Read::kBlock;
  std::string_view line;
  if (!lines_.next(&line)) {
    block.last = true;
    block.read_failed = !students_.status().ok();
    return Read::kLast;
  }
  appendKeptLine(block, line);
  return Read::kBlock;
}

void LoadPhase::appendKeptLine(PipelineBlock& base, std::string_view line) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  // The block holds only such lines, which work() takes as they are: a CR
  // at the end of one is part of it.
  assert(block.count == 0 || block.cut);
  block.cut = true;
  char* p = block.lines + block.lines_size;
  std::memcpy(p, line.data(), line.size());
  p += line.size();
  *p++ = '\n';
  block.lines_size = static_cast<std::size_t>(p - block.lines);
  ++block.count;
}

void LoadPhase::takeLines(PipelineBlock& base, char const* at, char const* lf,
                          std::size_t got) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  std::size_t n = countLineEnds(at, lf + 1);
  std::size_t const wanted = records_per_block_ - block.count;
  if (n > wanted) {
    lf = nthLineEnd(at, lf + 1, wanted);
    n = wanted;
  }
  std::size_t const taken = static_cast<std::size_t>(lf + 1 - at);
  block.lines_size += taken;
  block.count += n;
  // The bytes after the last whole line are read again by the next block.
  students_.unread(at + taken, got - taken);
}

PipelinePhase::Read LoadPhase::readTyped(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  std::string_view line;
  std::size_t const room = lineRoom(records_per_block_);
  while (block.count < records_per_block_ && block.lines_size <= room) {
    if (!lines_.nextHeld(&line)) {
      // What was typed so far is answered before the next line is waited
      // for.
      if (block.count > 0 && students_.mayWait()) break;
      if (!lines_.next(&line)) {
        block.last = true;
        block.read_failed = !students_.status().ok();
        break;
      }
    }
    appendKeptLine(block, line);
    if (line.empty()) {
      block.last = true;
      break;
    }
  }
  return block.last ? Read::kLast : Read::kBlock;
}

void LoadPhase::work(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  // The echo and the data bytes have room for records_per_block_ records,
  // and each line of the block, ended by its LF, is one of block.count.
  // read() keeps the count within the room: readLines ends the block once it
  // holds that many lines and takeLines takes no more than are wanted, a
  // line too long for the room is a block alone, and readTyped stops at the
  // count.
  assert(block.count <= records_per_block_);
  assert(block.lines_size <= keptRoom(records_per_block_));
  block.empty_line = 0;
  block.faulty_noted = 0;
  block.faulty_count = 0;
  BlockCut cut{block.lines, block.lines + block.lines_size, block.echo,
               block.data, block.first};
  cutLines(block, cut, echo_, {encoding_, console_.showsUtf8()});
  if (block.last || block.empty_line != 0) {
    // The free slots of the last bucket hold a default record, so that no
    // record is stored twice.
    Slot const free_slot;
    for (; cut.record % SLOTS_POR_BUCKET != 0; ++cut.record) {
      encodeSlot(cut.data, free_slot);
      cut.data += kSlotSize;
    }
  }
  block.echo_size = static_cast<std::size_t>(cut.echo - block.echo);
  block.data_size = static_cast<std::size_t>(cut.data - block.data);
  // The lines after the empty line are only counted.
  block.nonempty = countNonEmptyLines(cut.p, cut.end, block.cut);
}

bool LoadPhase::writeLead(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  // The lines after the empty line are only counted: no bytes of theirs.
  block.stored = true;
  if (data_over_) return true;
  if (block.empty_line != 0) data_over_ = true;
  if (block.data_size > 0) {
    block.stored = data_.appendBytes(block.data, block.data_size);
  }
  return block.stored;
}

bool LoadPhase::write(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  non_ascii_ = non_ascii_ || block.non_ascii;
  block.holds_records = empty_line_ == 0;
  if (!block.holds_records) {
    // The records ended in a block before: this one's lines all come after.
    lines_after_ += countNonEmptyLines(
        block.lines, block.lines + block.lines_size, block.cut);
    return true;
  }
  if (block.empty_line != 0) {
    empty_line_ = block.empty_line;
    lines_after_ = block.nonempty;
  }
  // The echo is written even when the block's bytes fail: the failure is
  // reported once the load is over, after the echo of the block that met
  // it.
  writeEchoAndWarnings(block);
  return true;
}

bool LoadPhase::written(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  if (block.holds_records) {
    if (!block.stored) return false;
    if ((block.last || block.empty_line != 0) && faults_unnamed_ > 0) {
      std::string message;
      appendEscapedName(&message, students_name_);
      message += ": ";
      message += describeMoreFaults(faults_unnamed_, last_named_line_);
      console_.report(message.c_str());
    }
  }
  if (block.read_failed) {
    read_failed_ = true;
    console_.report(students_.status());
    return false;
  }
  return true;
}

void LoadPhase::writeEchoAndWarnings(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  // A failure of the output is kept there and reported once the run is
  // over: the load goes on.
  char const* const echo = block.echo;
  std::size_t written = 0;
  std::size_t named = 0;
  for (; named < block.faulty_noted && faults_named_ < kNamedFaults; ++named) {
    FaultyLine const& faulty = block.faulty[named];
    if (console_.interleaved() && faulty.echo_end > written) {
      writeEcho(console_, echo + written, faulty.echo_end - written);
      written = faulty.echo_end;
    }
    console_.warn(students_name_, faulty.line,
                  describeLineFault(faulty.fault, students_name_,
                                    console_.showsUtf8()));
    ++faults_named_;
    last_named_line_ = faulty.line;
  }
  faults_unnamed_ += block.faulty_count - named;
  if (written < block.echo_size) {
    writeEcho(console_, echo + written, block.echo_size - written);
  }
}

}  // namespace acesso
