// SPDX-License-Identifier: MIT
// ListingPhase: the address query listing as a pipeline phase: the query
// file read in blocks of bytes, its pairs parsed, looked up and formatted
// on every thread, and written in input order, each miss's error line in
// its place.
#ifndef ACESSO_LISTING_LISTING_PIPELINE_H_
#define ACESSO_LISTING_LISTING_PIPELINE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "datafile/bucket_file.h"
#include "io/console.h"
#include "io/input_file.h"
#include "listing/block_pairs.h"
#include "listing/query_reader.h"
#include "pipeline/pipeline.h"

namespace acesso {

// The item where pairs stopped, as messages quote it: its first bytes,
// escaped, in single quotes, with "..." after them when it is cut.
std::string quotedStopItem(QueryReader::End const& end);
// The warning about the item where pairs stopped, quoted, and why (not an
// integer, or a number outside the 32-bit range): that the reading stops
// there, or, when skipped, that it is skipped with the rest of its line.
std::string stopWarning(QueryReader::End const& end, bool skipped);

// The listing's text of the record in slot (from 1) of bucket, which view
// shows: its heading and its record line, the record shown in UTF-8 where
// shown_utf8 asks and its bytes escaped where escaped asks (at a
// terminal), at dst, which has room for kListedRecordSize bytes; returns
// its length. acesso-edit shows the records that it finds or changes so.
constexpr std::size_t kListedRecordSize = 1024;
std::size_t writeListedRecord(char* dst, std::int32_t bucket,
                              std::int32_t slot, SlotView view, bool escaped,
                              bool shown_utf8);

class ListingPhase : public PipelinePhase {
 public:
  // Pairs in a block when the shape gives no number: their text, at most
  // about 130 bytes a pair, then fills about 1 MiB, and the block's buffers
  // take about 2 MiB, less than a block of the load, whose memory the
  // listing takes over: where the load had room to run, so has the listing.
  static constexpr std::size_t kDefaultPairsPerBlock = 8192;

  // How many lookups share one recovery point of the mapping's guard, and
  // whose slots are hinted before the first is formatted: enough for the
  // hints to be answered by then (128 pairs are 0.86 times the listing's
  // time of 32, and 32 0.84 times that of 16, on one core).
  static constexpr std::size_t kGroupSize = 128;

  // Reads pairs from input (through pairs, which reads it, where they are
  // typed at a terminal or an item outgrows a block), looks them up in
  // data_file and writes their text to console, pairs_per_block (at least
  // 1) pairs to a block; when console's output is a terminal, where the records' bytes
  // are escaped and take more room, fewer, so that a block takes no more
  // memory. Each miss's line starts with queries_name, the query file's
  // name as messages show it, and the line on which the pair begins.
  // Everything given must outlive the phase.
  ListingPhase(QueryReader& pairs, InputFile& input, char const* queries_name,
               BucketFile& data_file, Console& console,
               std::size_t pairs_per_block);

  // Typed at a terminal, the pairs are parsed in the reading thread,
  // through pairs: an item that is not a number ends the block, its
  // warning follows the block's text, the rest of its line is skipped, and
  // the next block goes on from the next line. Any other input is taken as
  // raw bytes, cut after the block's last line end (or its last white
  // space; earlier where it holds more numbers than pairs fit), the bytes
  // after the cut put back for the next block, and its lines counted;
  // work() parses them. A block that no white space cuts (an item
  // longer than the block) is read number by number through pairs instead.
  // Where the next read could wait for bytes not there yet (a terminal, a
  // pipe), a block that holds any whole item is handed on first, so that
  // what has come is answered before more is waited for. Once a block is
  // known to hold the item where reading stops, nothing more is read; the
  // blocks of an input that can wait are paired here, so that no read
  // waits past it.
  std::unique_ptr<PipelineBlock> newBlock() override;
  Read read(PipelineBlock& block) override;
  // The block's bytes parsed into pairs as if the block began a pair; then
  // each pair's heading and its record line, or " \n" and a miss line to
  // write, formatted straight from the mapping kGroupSize pairs under one
  // recovery point; a group that meets a fault, or a slot of zeros, is
  // done again one lookup at a time by readSlot, which takes the file's
  // size afresh, and so is every group of a data file read without a
  // mapping.
  void work(PipelineBlock& block) override;
  // The block's text on the output; each miss's line through the
  // console, at its place among them where both streams go to one place,
  // or, where they are one file (Console::merged), into the output's own
  // buffer there. Where the blocks before left a number without its pair,
  // the block is paired and formatted again with it first. Nothing after
  // the block where reading stops is written. False once the output has
  // failed.
  bool write(PipelineBlock& block) override;

  // Where and why the reading ended, once the run is over: what the
  // warnings at the end of the listing tell.
  QueryReader::End end() const;

 private:
  // Whether a block that holds count pairs is handed on before the next
  // pair is read, since that could wait for input.
  bool answerNow(std::size_t count);
  // Whether the reading stopped at an item typed at a terminal, which it
  // skips with the rest of its line and goes on after.
  bool skipsTypos() const;
  // read() of pairs typed at a terminal, of raw bytes, and of the numbers
  // of an item longer than a block.
  Read readTyped(PipelineBlock& block);
  Read readBytes(PipelineBlock& block);
  Read readNumbers(PipelineBlock& block);
  // The block's pairs from its bytes or its numbers, carried first when
  // held.
  void pairBlock(PipelineBlock& block, HeldNumber carried) const;
  // The lookups and the text of the block's pairs.
  void lookUp(PipelineBlock& block);
  // Notes that the block of sequence holds the item where reading stops.
  void noteStop(std::uint64_t sequence);

  QueryReader& pairs_;
  InputFile& input_;
  char const* const queries_name_;
  BucketFile& data_file_;
  Console& console_;
  std::size_t const pairs_per_block_;
  // "<program>: <query file>:", which starts every miss's line.
  std::string miss_prefix_;
  // The writer's: miss lines with their prefix, about
  // Console::kGatheredSize bytes at a time.
  std::unique_ptr<char[]> lined_;
  // What input_.mayWait() said after the reader's refill number
  // may_wait_refill_. Only a refill of ours reads what makes it ready: until
  // the next one, an input that was ready stays so, and one that could wait
  // at most became ready meanwhile.
  bool may_wait_ = false;
  std::uint64_t may_wait_refill_ = ~std::uint64_t{0};
  // The room of a block's raw bytes (bytesRoom).
  std::size_t bytes_room_ = 0;
  // The reader's: the line of the next byte that it reads.
  std::uint64_t line_ = 1;
  // The first block known to hold the item where reading stops; kNoStop
  // while none is. Workers set it, the reader and the workers look at it.
  static constexpr std::uint64_t kNoStop = ~std::uint64_t{0};
  std::atomic<std::uint64_t> stop_block_{kNoStop};
  // The writer's, in input order: the number that the blocks written left
  // without its pair, and where the reading stopped.
  HeldNumber carried_;
  bool stopped_ = false;
  QueryReader::End end_;
};

}  // namespace acesso

#endif  // ACESSO_LISTING_LISTING_PIPELINE_H_
