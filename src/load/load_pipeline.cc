// SPDX-License-Identifier: MIT
#include "load/load_pipeline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "format/bucket.h"
#include "format/bucket_format.h"
#include "record/aluno.h"
#include "record/extrair_aluno.h"

namespace acesso {

namespace {

// The room that a block's data bytes need at most: its records may touch
// one bucket more than they fill, and the last block completes its bucket.
std::size_t dataRoom(std::size_t records) {
  return ((records + SLOTS_POR_BUCKET - 1) / SLOTS_POR_BUCKET + 1) *
         TAMANHO_BUCKET;
}

class LoadBlock : public PipelineBlock {
 public:
  // Makes the buffers for records records; false when memory runs out.
  bool make(std::size_t records) {
    lines.reset(new (std::nothrow) char[records * kRecordLineLength]);
    lengths.reset(new (std::nothrow) unsigned char[records]);
    echo.reset(new (std::nothrow) char[records * (kMaxTextLength + 1)]);
    data.reset(new (std::nothrow) unsigned char[dataRoom(records)]);
    return lines != nullptr && lengths != nullptr && echo != nullptr &&
           data != nullptr;
  }

  std::string_view line(std::size_t i) const {
    return std::string_view(lines.get() + i * kRecordLineLength, lengths[i]);
  }

  // read()'s.
  std::uint64_t first = 0;  // the index of the first record, from 0
  std::size_t count = 0;    // records
  bool last = false;        // the block ends the input
  bool read_failed = false;  // and ends it at a read error
  std::uint64_t empty_line = 0;  // the number of the empty line, or 0
  // Each record's kept line, in kRecordLineLength bytes of room.
  std::unique_ptr<char[]> lines;
  std::unique_ptr<unsigned char[]> lengths;

  // work()'s.
  std::unique_ptr<char[]> echo;
  std::size_t echo_size = 0;
  std::unique_ptr<unsigned char[]> data;
  std::size_t data_size = 0;
};

static_assert(kRecordLineLength <= 255, "a kept line's length is a byte");

}  // namespace

LoadPhase::LoadPhase(InputFile& students, LineReader& lines, Console& console,
                     BucketWriter& data, std::size_t records_per_block)
    : students_(students),
      lines_(lines),
      console_(console),
      data_(data),
      records_per_block_(
          std::clamp<std::size_t>(records_per_block, 1, kRecordsPerBlock)) {}

std::unique_ptr<PipelineBlock> LoadPhase::newBlock() {
  std::unique_ptr<LoadBlock> block(new (std::nothrow) LoadBlock);
  if (block == nullptr || !block->make(records_per_block_)) return nullptr;
  return block;
}

PipelinePhase::Read LoadPhase::read(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  block.first = next_record_;
  block.count = 0;
  block.last = false;
  block.read_failed = false;
  block.empty_line = 0;
  std::string_view line;
  while (block.count < records_per_block_) {
    if (!lines_.nextHeld(&line)) {
      // What was typed or piped so far is answered before the next line
      // is waited for.
      if (block.count > 0 && students_.mayWait()) break;
      if (!lines_.next(&line)) {
        block.last = true;
        block.read_failed = !students_.status().ok();
        break;
      }
    }
    if (line.empty()) {
      block.last = true;
      block.empty_line = next_record_ + block.count + 1;
      break;
    }
    std::memcpy(block.lines.get() + block.count * kRecordLineLength,
                line.data(), line.size());
    block.lengths[block.count] = static_cast<unsigned char>(line.size());
    ++block.count;
  }
  next_record_ += block.count;
  return block.last ? Read::kLast : Read::kBlock;
}

void LoadPhase::work(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  char* echo = block.echo.get();
  unsigned char* data = block.data.get();
  // The record is cut from its line straight into the slot, and echoed and
  // encoded from there.
  Slot slot;
  slot.status = SLOT_OCUPADO;
  std::uint64_t record = block.first;
  for (std::size_t i = 0; i < block.count; ++i, ++record) {
    extrairAluno(block.line(i), slot.aluno);
    echo += slot.aluno.writeText(echo);
    *echo++ = '\n';
    if (record % SLOTS_POR_BUCKET == 0) {
      encodeReservedWord(data);
      data += kWordSize;
    }
    encodeSlot(data, slot);
    data += kSlotSize;
  }
  if (block.last) {
    // The free slots of the last bucket hold a default record, so that no
    // record is stored twice.
    Slot const free_slot;
    for (; record % SLOTS_POR_BUCKET != 0; ++record) {
      encodeSlot(data, free_slot);
      data += kSlotSize;
    }
  }
  block.echo_size = static_cast<std::size_t>(echo - block.echo.get());
  block.data_size = static_cast<std::size_t>(data - block.data.get());
}

bool LoadPhase::write(PipelineBlock& base) {
  LoadBlock& block = static_cast<LoadBlock&>(base);
  if (block.empty_line != 0) empty_line_ = block.empty_line;
  // The records' bytes go first, so that where the two are one stream (a
  // pipe named as the data file) a block's buckets come before its echo.
  // The echo follows even when they fail: the failure is reported once the
  // load is over, after the echo of the block that met it.
  bool const stored =
      block.read_failed || block.data_size == 0 ||
      data_.appendBytes(block.data.get(), block.data_size);
  if (block.echo_size > 0) {
    // A failure of the output is kept there and reported once the run is
    // over: the load goes on.
    console_.out().writeThrough(block.echo.get(), block.echo_size);
  }
  if (block.read_failed) {
    read_failed_ = true;
    console_.report(students_.status());
    return false;
  }
  return stored;
}

}  // namespace acesso
