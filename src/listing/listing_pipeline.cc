// SPDX-License-Identifier: MIT
#include "listing/listing_pipeline.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "format/bucket.h"
#include "format/bucket_format.h"
#include "i18n/translate.h"
#include "io/escape.h"
#include "io/line_count.h"
#include "io/text.h"
#include "listing/slot_text.h"
#include "port/memory.h"
#include "record/aluno.h"
#include "record/displayed_text.h"

namespace acesso {

namespace {

// One (slot, bucket) pair of the query file.
struct Query {
  std::int32_t slot;
  std::int32_t bucket;

  bool slotValid() const { return slot >= 1 && slot <= SLOTS_POR_BUCKET; }
};

// A miss of a block: the end of its record line in the block's text, where
// its error line goes, and the end of that line in the block's error text.
struct MissLine {
  std::size_t end;
  std::size_t error_end;
};

constexpr char kBucket[] = "Bucket ";
constexpr char kSlot[] = " \t Slot ";

// The longest text of one pair: the heading and the record line.
constexpr std::size_t kHeadingSize =
    sizeof kBucket - 1 + sizeof kSlot - 1 + 2 * kMaxDecimalLength + 2;
constexpr std::size_t kPairTextSize = kHeadingSize + kMaxTextLength + 2;
// The same at a terminal, where the record's bytes are escaped.
constexpr std::size_t kEscapedPairTextSize =
    kHeadingSize + escapedSize(kMaxTextLength) + 2;

// The same shown in UTF-8 (writeDisplayedFieldsText), and escaped after.
constexpr std::size_t kDisplayedPairTextSize =
    kHeadingSize + kMaxDisplayedTextLength + 2;
constexpr std::size_t kEscapedDisplayedPairTextSize =
    kHeadingSize + escapedSize(kMaxDisplayedTextLength) + 2;

// The room of a pair's text on console.
std::size_t pairTextSize(Console const& console) {
  if (console.showsUtf8()) {
    return console.outputIsTerminal() ? kEscapedDisplayedPairTextSize
                                      : kDisplayedPairTextSize;
  }
  return console.outputIsTerminal() ? kEscapedPairTextSize : kPairTextSize;
}

// The pairs of a block at a terminal, where each pair's text takes the room
// of its escaped bytes, pair_text_size: as many as fit in the text's room of
// pairs pairs elsewhere, so that a block takes no more memory there. At
// least 1.
std::size_t pairsAtTerminal(std::size_t pairs, std::size_t pair_text_size) {
  std::size_t const fit = pairs * kPairTextSize / pair_text_size;
  return fit > 0 ? fit : 1;
}

// The longest message of a miss, "Bucket <b> Slot <s>: <reason>": every
// reason (describeMiss, slotNumbersReason), translated too, fits in it
// whole.
constexpr std::size_t kMissMessageSize = 128;

// The room of one miss's line in a block's error text: "<line>: <message>\n",
// the line's digits as many as those of the largest, 2^64 - 1.
constexpr std::size_t kErrorLineSize =
    kMaxWideDecimalLength + 2 + kMissMessageSize + 1;

// size rounded up to a multiple of 64, so that the buffer after it starts
// on a cache line of its own.
std::size_t roundUp(std::size_t size) { return (size + 63) / 64 * 64; }

class ListingBlock : public PipelineBlock {
 public:
  // Makes the buffers for pairs pairs, pair_text_size the room of one
  // pair's text, in one piece of memory, so that a block's first fill
  // faults in as few pages as the system allows; the error text last,
  // since only misses touch it. False when memory runs out.
  bool make(std::size_t pairs, std::size_t pair_text_size,
            std::size_t bytes_room) {
    std::size_t const bytes_part = roundUp(bytes_room + 1);
    std::size_t const queries_room = roundUp(pairs * sizeof(Query));
    std::size_t const lines_room = roundUp(pairs * sizeof(std::uint64_t));
    std::size_t const misses_room = roundUp(pairs * sizeof(MissLine));
    std::size_t const text_room = roundUp(pairs * pair_text_size);
    if (!memory.allocate(bytes_part + queries_room + lines_room + misses_room +
                         text_room + pairs * kErrorLineSize)) {
      return false;
    }
    char* p = memory.data();
    bytes = p;
    p += bytes_part;
    queries = reinterpret_cast<Query*>(p);
    std::uninitialized_default_construct_n(queries, pairs);
    p += queries_room;
    lines = reinterpret_cast<std::uint64_t*>(p);
    std::uninitialized_default_construct_n(lines, pairs);
    p += lines_room;
    misses = reinterpret_cast<MissLine*>(p);
    std::uninitialized_default_construct_n(misses, pairs);
    p += misses_room;
    text = p;
    errors = p + text_room;
    return true;
  }

  // Where the buffers below lie.
  LargeMemory memory;
  // What read() left: pairs parsed already (typed at a terminal), raw
  // bytes, or the numbers of an item longer than a block.
  enum class Kind { kPairs, kBytes, kNumbers };
  Kind kind = Kind::kPairs;
  // kBytes: the bytes, kBlockSentinel after them, and the line of the first.
  char* bytes = nullptr;
  std::size_t bytes_size = 0;
  std::uint64_t first_line = 0;
  // kBytes: a read error ends the bytes, cutting the number at their end.
  bool read_error = false;
  // kBytes: read() paired them already, as if they began a pair.
  bool paired = false;
  // kNumbers: the count of numbers, stored two to a pair in queries.
  std::size_t numbers = 0;
  // kBytes and kNumbers: what the pairing found besides the pairs.
  BlockPairsEnd found;
  Query* queries = nullptr;
  // The line on which each pair begins in the query file, apart from the
  // pairs, which the lookups go through.
  std::uint64_t* lines = nullptr;
  std::size_t count = 0;
  char* text = nullptr;
  std::size_t text_size = 0;
  MissLine* misses = nullptr;
  std::size_t miss_count = 0;
  // The misses' lines for the error stream, each from its line number on:
  // the writer puts the program's and the query file's names first.
  char* errors = nullptr;
  std::size_t errors_size = 0;
  // The next pair could wait for input: what this block holds is shown,
  // the gathered error lines too, once it is written.
  bool answer_now = false;
  // At a terminal, an item typed that is not a number, whose line the
  // reader then skipped: the warning that follows the block's text, and
  // its line; empty when there is none.
  std::string skipped;
  std::uint64_t skipped_line = 0;
};

// Appends a text literal, its terminator left out, with a copy of constant
// size, which the compiler does inline.
template <std::size_t N>
void appendLiteral(char*& p, char const (&text)[N]) {
  std::memcpy(p, text, N - 1);
  p += N - 1;
}

// "Bucket %d \t Slot %d \n". Inline, as writeRecordLine: each is written
// once a lookup, and writeListedRecord's call beside the lookup's would
// otherwise keep them out of the lookup's loop (30 instructions a lookup).
inline char* writeHeading(char* p, Query const& query) {
  appendLiteral(p, kBucket);
  p += writeDecimal(p, query.bucket);
  appendLiteral(p, kSlot);
  p += writeDecimal(p, query.slot);
  *p++ = ' ';
  *p++ = '\n';
  return p;
}

// The same for a pair that addresses a record, whose bucket is 1 or more
// and slot 1 to 3: all after the bucket's number is fixed but the slot's
// one digit, and goes in two stores, " \t Slot " and " <digit> \n" over
// its last space.
inline char* writeFoundHeading(char* p, Query const& query) {
  assert(query.slotValid() && query.bucket >= 1);
  appendLiteral(p, kBucket);
  p += writeDecimal(p, static_cast<std::uint64_t>(query.bucket));
  static_assert(sizeof kSlot - 1 == 8, "\" \\t Slot \" is one word");
  std::memcpy(p, kSlot, 8);
  std::uint32_t const digit = '0' + static_cast<std::uint32_t>(query.slot);
  storeLittleEndian32(p + 7, ' ' | digit << 8 | ' ' << 16 | '\n' << 24);
  return p + 11;
}

// "%s \n" of the text form of the record in slot; at a terminal
// (escaped) the record's bytes are escaped (writeEscaped), so that none of
// them drives the terminal, and the line's own space and LF are as they are.
// kShownUtf8: the fields shown in UTF-8 first (writeDisplayedFieldsText).
template <bool kShownUtf8>
inline char* writeRecordLine(char* p, SlotView slot, bool escaped) {
  if (kShownUtf8) {
    char text[kMaxDisplayedTextLength];
    char* const to = escaped ? text : p;
    std::size_t const n = writeDisplayedFieldsText(
        to, slot.matricula(), slot.nome(), slot.endereco(), slot.periodo());
    p = escaped ? writeEscaped(p, std::string_view(text, n)) : p + n;
  } else if (escaped) {
    char text[kMaxTextLength];
    std::size_t const n = writeSlotText(text, slot);
    p = writeEscaped(p, std::string_view(text, n));
  } else {
    return writeListedRecordLine(p, slot);
  }
  *p++ = ' ';
  *p++ = '\n';
  return p;
}

// "<line>: Bucket <b> Slot <s>: <reason>\n", the miss's line for the error
// stream from the line of its pair on, at p.
char* writeErrorLine(char* p, Query const& query, std::uint64_t line,
                     char const* reason) {
  static constexpr char kMissSlot[] = " Slot ";
  static constexpr char kColon[] = ": ";
  p += writeDecimal(p, line);
  appendLiteral(p, kColon);
  char* const message = p;
  appendLiteral(p, kBucket);
  p += writeDecimal(p, query.bucket);
  appendLiteral(p, kMissSlot);
  p += writeDecimal(p, query.slot);
  appendLiteral(p, kColon);
  std::size_t const room =
      kMissMessageSize - static_cast<std::size_t>(p - message);
  std::size_t const length = std::strlen(reason);
  std::size_t const take = length < room ? length : room;
  std::memcpy(p, reason, take);
  p += take;
  *p++ = '\n';
  return p;
}

// The record line of a miss, that of an empty record, and the miss's line
// for the error stream.
char* writeMiss(char* p, ListingBlock& block, Query const& query,
                char const* reason) {
  *p++ = ' ';
  *p++ = '\n';
  char* const error = block.errors + block.errors_size;
  std::uint64_t const line =
      block.lines[static_cast<std::size_t>(&query - block.queries)];
  block.errors_size = static_cast<std::size_t>(
      writeErrorLine(error, query, line, reason) - block.errors);
  block.misses[block.miss_count++] =
      MissLine{static_cast<std::size_t>(p - block.text), block.errors_size};
  return p;
}

// The reason of a miss whose slot is outside 1 to 3, translated once.
char const* slotNumbersReason() {
  static char const* const reason = tr("slot numbers are 1 to 3");
  return reason;
}

// One pair's heading, then the record line of slot, or, when reason says
// why the pair addresses no record, its miss.
template <bool kShownUtf8>
char* writePair(char* p, ListingBlock& block, Query const& query,
                SlotView slot, char const* reason, bool escaped) {
  p = writeHeading(p, query);
  return reason == nullptr ? writeRecordLine<kShownUtf8>(p, slot, escaped)
                           : writeMiss(p, block, query, reason);
}

// One group of a block's pairs, formatted straight from the mapping under
// one recovery point (formatGroup).
struct Group {
  BucketFile const* data_file;
  ListingBlock* block;
  Query const* queries;
  std::size_t count;
  BucketFile::Location where[ListingPhase::kGroupSize];
  bool escaped;
  // Set when a slot of zeros stops the group: such bytes may be no part
  // of the file.
  bool zeros;
};

// Formats the group's pairs onto the block's text and misses, the records
// escaped or not as kEscaped says, so that the loop tests it never.
template <bool kShownUtf8, bool kEscaped>
void formatPairs(Group& group) {
  ListingBlock& block = *group.block;
  // Taken out of the group first: each byte stored through p could
  // otherwise be taken to change them, and they would be read again a pair.
  Query const* const queries = group.queries;
  BucketFile::Location const* const where = group.where;
  BucketFile const& data_file = *group.data_file;
  std::size_t const count = group.count;
  char* p = block.text + block.text_size;
  for (std::size_t k = 0; k < count; ++k) {
    Query const& query = queries[k];
    if (!query.slotValid()) {
      p = writeMiss(writeHeading(p, query), block, query, slotNumbersReason());
      continue;
    }
    if (where[k].miss != BucketFile::Miss::kNone) {
      p = writeMiss(writeHeading(p, query), block, query,
                    describeMiss(where[k].miss));
      continue;
    }
    SlotView const slot = data_file.mappedSlot(where[k], query.slot - 1);
    if (allZero(slot.bytes(), kSlotSize)) {
      group.zeros = true;
      return;
    }
    p = writeFoundHeading(p, query);
    p = writeRecordLine<kShownUtf8>(p, slot, kEscaped);
  }
  block.text_size = static_cast<std::size_t>(p - block.text);
}

// The same under the recovery point: nothing here has a destructor to run.
// One for each way of writing the records, chosen once a block.
template <bool kShownUtf8>
void formatGroup(void* context) {
  Group& group = *static_cast<Group*>(context);
  if (group.escaped) {
    formatPairs<kShownUtf8, true>(group);
  } else {
    formatPairs<kShownUtf8, false>(group);
  }
}

// Formats the count pairs at queries onto the block one lookup at a time,
// each slot copied and checked by readSlot.
template <bool kShownUtf8>
void formatCarefully(BucketFile& data_file, ListingBlock& block,
                     Query const* queries, std::size_t count, bool escaped) {
  char* p = block.text + block.text_size;
  unsigned char copy[kSlotSize];
  for (std::size_t k = 0; k < count; ++k) {
    Query const& query = queries[k];
    SlotView slot;
    char const* reason = slotNumbersReason();
    if (query.slotValid()) {
      BucketFile::Miss miss;
      slot = data_file.readSlot(data_file.locate(query.bucket), query.slot - 1,
                                copy, &miss);
      reason = slot.valid() ? nullptr : describeMiss(miss);
    }
    p = writePair<kShownUtf8>(p, block, query, slot, reason, escaped);
  }
  block.text_size = static_cast<std::size_t>(p - block.text);
}

// Writes the lines of the block's misses first to last (not included)
// through console, each with prefix put first, gathered in lined about
// kGatheredSize bytes at a time: lined has room for that, the prefix and
// one line more.
void writeMissLines(Console& console, std::string const& prefix, char* lined,
                    ListingBlock const& block, std::size_t first,
                    std::size_t last) {
  char const* const errors = block.errors;
  std::size_t from = first == 0 ? 0 : block.misses[first - 1].error_end;
  char* p = lined;
  for (std::size_t k = first; k < last; ++k) {
    if (static_cast<std::size_t>(p - lined) >= Console::kGatheredSize) {
      console.writeErrorLines(lined, static_cast<std::size_t>(p - lined));
      p = lined;
    }
    std::size_t const to = block.misses[k].error_end;
    std::memcpy(p, prefix.data(), prefix.size());
    p += prefix.size();
    std::memcpy(p, errors + from, to - from);
    p += to - from;
    from = to;
  }
  if (p != lined) {
    console.writeErrorLines(lined, static_cast<std::size_t>(p - lined));
  }
}

// Appends the block's text to out with each miss's line, prefix put first,
// after its record line: the whole of a listing whose error lines go into
// the output's own buffer (Console::mergeErrorLines).
void appendMerged(OutputBuffer& out, std::string const& prefix,
                  ListingBlock const& block) {
  std::size_t written = 0;
  std::size_t from = 0;
  for (std::size_t k = 0; k < block.miss_count; ++k) {
    MissLine const& miss = block.misses[k];
    out.append(block.text + written, miss.end - written);
    written = miss.end;
    out.append(prefix.data(), prefix.size());
    out.append(block.errors + from, miss.error_end - from);
    from = miss.error_end;
  }
  out.append(block.text + written, block.text_size - written);
}

}  // namespace

std::size_t writeListedRecord(char* dst, std::int32_t bucket,
                              std::int32_t slot, SlotView view, bool escaped,
                              bool shown_utf8) {
  static_assert(kListedRecordSize >= kEscapedPairTextSize &&
                    kListedRecordSize >= kEscapedDisplayedPairTextSize,
                "a pair fits");
  char* p = writeHeading(dst, Query{slot, bucket});
  p = shown_utf8 ? writeRecordLine<true>(p, view, escaped)
                 : writeRecordLine<false>(p, view, escaped);
  return static_cast<std::size_t>(p - dst);
}

namespace {

// Number k of a block's numbers, stored two to a pair.
std::int32_t& numberAt(Query* queries, std::size_t k) {
  return k % 2 == 0 ? queries[k / 2].slot : queries[k / 2].bucket;
}

// Whether byte k of bytes is a digit.
bool digitAt(char const* bytes, std::size_t k) {
  return block_pairs::isDigit(static_cast<unsigned char>(bytes[k]));
}

// Where a block of size bytes is cut: after its last LF, else after its
// last white space; 0 when it holds none.
std::size_t cutAfterSpace(char const* bytes, std::size_t size) {
  for (std::size_t k = size; k > 0; --k) {
    if (bytes[k - 1] == '\n') return k;
  }
  for (std::size_t k = size; k > 0; --k) {
    if (block_pairs::isSpace(static_cast<unsigned char>(bytes[k - 1]))) {
      return k;
    }
  }
  return 0;
}

// The room of a block's bytes: eight bytes a pair, the length of the
// usual pair's line, so that a block of such lines holds about as many
// pairs as its room for them; denser lines are cut earlier, by their count
// of digit runs (numbersLimit). No more than the input's buffer holds, so
// that the bytes put back always fit there.
std::size_t bytesRoom(std::size_t pairs, std::size_t input_capacity) {
  std::size_t const room = 8 * pairs;
  return room < input_capacity ? room : input_capacity;
}

// The most numbers that a block of pairs pairs may hold: with a number
// carried from the block before, they still make no more than pairs pairs.
std::size_t numbersLimit(std::size_t pairs) { return 2 * pairs - 1; }

// Where a block of size bytes that holds *runs runs of digits is cut
// instead, so that it holds no more than limit of them: back over the
// runs past the limit, from the end, then after the last LF before them,
// or else the last white space, as cutAfterSpace cuts; 0 when there is
// none. *runs becomes the count of runs before the cut.
std::size_t cutToRuns(char const* bytes, std::size_t size, std::size_t* runs,
                      std::size_t limit) {
  auto const starts = [bytes](std::size_t k) {
    return digitAt(bytes, k) && (k == 0 || !digitAt(bytes, k - 1));
  };
  std::size_t k = size;
  while (*runs > limit && k > 0) *runs -= starts(--k);
  std::size_t const cut = cutAfterSpace(bytes, k);
  for (std::size_t at = cut; at < k; ++at) *runs -= starts(at);
  return cut;
}

// Where a block of size bytes is cut instead so that its last run of
// digits, and the number that it ends, starts the next block: after the
// last white space before that run; 0 when there is none.
std::size_t cutBeforeLastRun(char const* bytes, std::size_t size) {
  std::size_t k = size;
  while (k > 0 && !digitAt(bytes, k - 1)) --k;
  while (k > 0 && digitAt(bytes, k - 1)) --k;
  while (k > 0 && !block_pairs::isSpace(static_cast<unsigned char>(bytes[k - 1]))) {
    --k;
  }
  return k;
}

// Where a block of bytes cut after white space at cut (or at the input's
// end, when last) is cut at last: before the run of digits that would
// take it past limit numbers, and, but at the end, where its count of
// numbers is even: up to the item where reading stops, a block holds one
// number for each run of digits, and an odd count would leave its last
// number to pair with the next block's first, which the writer then
// pairs again. That number goes to the next block instead, where it
// begins a pair. counts become the block's; 0 when it holds no white
// space before limit numbers.
std::size_t fitCut(char const* bytes, std::size_t cut, std::size_t limit,
                   bool last, BlockCounts* counts) {
  *counts = countLinesAndNumbers(bytes, bytes + cut);
  std::size_t const full = cut;
  if (counts->digit_runs > limit) {
    cut = cutToRuns(bytes, cut, &counts->digit_runs, limit);
    if (cut == 0) return 0;
    last = false;
  }
  if (!last && counts->digit_runs % 2 == 1) {
    std::size_t const even = cutBeforeLastRun(bytes, cut);
    if (even > 0) cut = even;
  }
  counts->line_ends -= countLineEnds(bytes + cut, bytes + full);
  return cut;
}

}  // namespace

ListingPhase::ListingPhase(QueryReader& pairs, InputFile& input,
                           char const* queries_name, BucketFile& data_file,
                           Console& console, std::size_t pairs_per_block)
    : pairs_(pairs),
      input_(input),
      queries_name_(queries_name),
      data_file_(data_file),
      console_(console),
      pairs_per_block_(
          console.outputIsTerminal()
              ? pairsAtTerminal(pairs_per_block, pairTextSize(console))
              : pairs_per_block) {
  miss_prefix_ = console.program();
  miss_prefix_ += ": ";
  appendEscapedName(&miss_prefix_, queries_name);
  miss_prefix_ += ':';
  lined_.reset(
      new char[Console::kGatheredSize + miss_prefix_.size() + kErrorLineSize]);
  bytes_room_ = bytesRoom(pairs_per_block_, input.capacity());
}

std::unique_ptr<PipelineBlock> ListingPhase::newBlock() {
  std::unique_ptr<ListingBlock> block(new (std::nothrow) ListingBlock);
  if (block == nullptr ||
      !block->make(pairs_per_block_, pairTextSize(console_), bytes_room_)) {
    return nullptr;
  }
  return block;
}

bool ListingPhase::answerNow(std::size_t count) {
  if (count == 0) return false;
  // A system call once a refill; the scan of the next pair only where the
  // input could wait.
  if (pairs_.refills() != may_wait_refill_) {
    may_wait_refill_ = pairs_.refills();
    may_wait_ = input_.mayWait();
  }
  return may_wait_ && !pairs_.pairBuffered();
}

std::string quotedStopItem(QueryReader::End const& end) {
  std::string quoted = "'";
  appendEscaped(&quoted, end.item);
  quoted += end.item_cut ? "'..." : "'";
  return quoted;
}

std::string stopWarning(QueryReader::End const& end, bool skipped) {
  bool const out_of_range = end.stop == QueryReader::Stop::kOutOfRange;
  char const* sentence;
  if (skipped) {
    sentence = out_of_range ? tr("%s is skipped with the rest of its line: a "
                                 "number outside the 32-bit range")
                            : tr("%s is skipped with the rest of its line: "
                                 "not an integer");
  } else {
    sentence = out_of_range
                   ? tr("reading stops at %s: a number outside the 32-bit "
                        "range")
                   : tr("reading stops at %s: not an integer");
  }
  return fill(sentence, {quotedStopItem(end)});
}

bool ListingPhase::skipsTypos() const {
  QueryReader::Stop const stop = pairs_.stop();
  return input_.interactive() && (stop == QueryReader::Stop::kNotANumber ||
                                  stop == QueryReader::Stop::kOutOfRange);
}

PipelinePhase::Read ListingPhase::read(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  block.answer_now = false;
  block.skipped.clear();
  if (input_.interactive()) return readTyped(block);
  if (stop_block_.load(std::memory_order_relaxed) != kNoStop) {
    return Read::kNone;
  }
  return readBytes(block);
}

PipelinePhase::Read ListingPhase::readTyped(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  block.kind = ListingBlock::Kind::kPairs;
  // Counted here, not in the block: each line stored could otherwise be
  // taken to change the block's count, and that to be read again after it.
  std::size_t const size = pairs_per_block_;
  Query* const queries = block.queries;
  std::uint64_t* const lines = block.lines;
  std::size_t count = 0;
  Read read = Read::kBlock;
  for (;;) {
    if (count == size) {
      // A full block of pairs typed at a terminal is shown as it is.
      block.answer_now = answerNow(count);
      break;
    }
    if (answerNow(count)) {
      block.answer_now = true;
      break;
    }
    std::uint64_t line;
    if (!pairs_.next(&queries[count].slot, &queries[count].bucket, &line)) {
      if (skipsTypos()) {
        // What was typed before the item is answered, then the warning.
        block.skipped = stopWarning(pairs_.end(), true);
        block.skipped_line = pairs_.stopLine();
        pairs_.skipLine();
        block.answer_now = true;
        break;
      }
      read = count > 0 ? Read::kLast : Read::kNone;
      break;
    }
    lines[count++] = line;
  }
  block.count = count;
  return read;
}

PipelinePhase::Read ListingPhase::readBytes(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  char* const bytes = block.bytes;
  std::size_t size = 0;
  std::size_t cut = 0;
  bool last = false;
  for (;;) {
    size += input_.read(bytes + size, bytes_room_ - size);
    if (!input_.status().ok() || input_.atEnd()) {
      cut = size;
      last = true;
      break;
    }
    cut = cutAfterSpace(bytes, size);
    if (cut == 0 && size == bytes_room_) {
      // One item fills the block: it is read number by number.
      input_.unread(bytes, size);
      return readNumbers(block);
    }
    if (cut == 0) continue;
    if (size == bytes_room_) break;
    // Whole items that have come are answered before a read that could
    // wait; until then, the block takes what comes.
    if (!input_.regular() && input_.mayWait()) {
      block.answer_now = true;
      break;
    }
  }
  if (cut == 0) return Read::kNone;  // the input's end, and nothing before
  BlockCounts counts;
  std::size_t const first_cut = cut;
  cut = fitCut(bytes, cut, numbersLimit(pairs_per_block_), last, &counts);
  if (cut == 0) {
    input_.unread(bytes, size);
    return readNumbers(block);
  }
  if (cut < first_cut) last = false;
  if (cut < size) input_.unread(bytes + cut, size - cut);
  block.kind = ListingBlock::Kind::kBytes;
  block.bytes_size = cut;
  bytes[cut] = kBlockSentinel;
  block.first_line = line_;
  block.read_error = last && !input_.status().ok();
  line_ += counts.line_ends;
  // An input that can wait is never read past the item where reading
  // stops, which may lie in this block: its blocks are paired here, which
  // costs what a worker's pairing would.
  block.paired = !input_.regular();
  if (block.paired) {
    pairBlock(block, HeldNumber{});
    if (block.found.stop != QueryReader::Stop::kReading) last = true;
  }
  return last ? Read::kLast : Read::kBlock;
}

PipelinePhase::Read ListingPhase::readNumbers(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  block.kind = ListingBlock::Kind::kNumbers;
  block.paired = false;
  block.first_line = line_;
  std::size_t const limit = numbersLimit(pairs_per_block_);
  std::size_t count = 0;
  std::int32_t value;
  // The item holds no white space: its numbers, each ended by a sign,
  // share one line, and the white space after the last one starts the
  // next block.
  while (count < limit && pairs_.nextSingle(&value)) {
    numberAt(block.queries, count++) = value;
    if (input_.begin() != input_.end() &&
        block_pairs::isSpace(static_cast<unsigned char>(*input_.begin()))) {
      break;
    }
  }
  block.numbers = count;
  block.found = BlockPairsEnd{};
  QueryReader::Stop const stop = pairs_.stop();
  if (stop == QueryReader::Stop::kNotANumber ||
      stop == QueryReader::Stop::kOutOfRange) {
    block.found.stop = stop;
    block.found.stop_line = line_;
    std::string_view const item = pairs_.item();
    block.found.item_size = item.size();
    std::memcpy(block.found.item, item.data(), item.size());
    block.found.item_cut = pairs_.itemCut();
    return Read::kLast;
  }
  if (stop == QueryReader::Stop::kEnd) {
    return count > 0 ? Read::kLast : Read::kNone;
  }
  return Read::kBlock;
}

void ListingPhase::pairBlock(PipelineBlock& base, HeldNumber carried) const {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  if (block.kind == ListingBlock::Kind::kBytes) {
    block.found = parseBlockPairs(block.bytes, block.bytes + block.bytes_size,
                                  block.first_line, carried, block.read_error,
                                  block.queries, block.lines);
    block.count = block.found.count;
    return;
  }
  // The numbers move up one place for the carried one.
  std::size_t numbers = block.numbers;
  if (carried.held) {
    for (std::size_t k = numbers; k > 0; --k) {
      numberAt(block.queries, k) = numberAt(block.queries, k - 1);
    }
    numberAt(block.queries, 0) = carried.value;
    ++numbers;
  }
  block.count = numbers / 2;
  for (std::size_t k = 0; k < block.count; ++k) block.lines[k] = block.first_line;
  if (carried.held && block.count > 0) block.lines[0] = carried.line;
  block.found.lone = HeldNumber{};
  if (numbers % 2 == 1) {
    std::uint64_t const line =
        carried.held && numbers == 1 ? carried.line : block.first_line;
    block.found.lone =
        HeldNumber{true, numberAt(block.queries, numbers - 1), line};
  }
}

void ListingPhase::noteStop(std::uint64_t sequence) {
  std::uint64_t known = stop_block_.load(std::memory_order_relaxed);
  while (sequence < known &&
         !stop_block_.compare_exchange_weak(known, sequence,
                                            std::memory_order_relaxed)) {
  }
}

void ListingPhase::work(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  if (block.kind != ListingBlock::Kind::kPairs) {
    // A block after the one where reading stops is never written.
    if (block.sequence > stop_block_.load(std::memory_order_relaxed)) {
      block.count = 0;
      return;
    }
    if (!block.paired) pairBlock(block, HeldNumber{});
    if (block.found.stop != QueryReader::Stop::kReading) {
      noteStop(block.sequence);
    }
  }
  lookUp(block);
}

void ListingPhase::lookUp(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  block.text_size = 0;
  block.miss_count = 0;
  block.errors_size = 0;
  Group group;
  group.data_file = &data_file_;
  group.block = &block;
  // At a terminal the records' bytes are escaped; shown in UTF-8, each
  // field is converted first.
  group.escaped = console_.outputIsTerminal();
  bool const shown_utf8 = console_.showsUtf8();
  for (std::size_t first = 0; first < block.count; first += kGroupSize) {
    std::size_t const rest = block.count - first;
    group.queries = block.queries + first;
    group.count = rest < kGroupSize ? rest : kGroupSize;
    // Located and hinted first, so that the waits for the slots' memory
    // overlap instead of adding up.
    for (std::size_t k = 0; k < group.count; ++k) {
      Query const& query = group.queries[k];
      if (!query.slotValid()) continue;
      group.where[k] = data_file_.locate(query.bucket);
      data_file_.willRead(group.where[k], query.slot - 1);
    }
    std::size_t const text_size = block.text_size;
    std::size_t const miss_count = block.miss_count;
    std::size_t const errors_size = block.errors_size;
    group.zeros = false;
    if (data_file_.guarded(shown_utf8 ? formatGroup<true> : formatGroup<false>,
                           &group) &&
        !group.zeros) {
      continue;
    }
    // A fault, a slot of zeros, or a file read without a mapping.
    block.text_size = text_size;
    block.miss_count = miss_count;
    block.errors_size = errors_size;
    (shown_utf8 ? formatCarefully<true> : formatCarefully<false>)(
        data_file_, block, group.queries, group.count, group.escaped);
  }
}

bool ListingPhase::write(PipelineBlock& base) {
  ListingBlock& block = static_cast<ListingBlock&>(base);
  if (block.kind != ListingBlock::Kind::kPairs) {
    if (stopped_) return true;
    // The block was paired as if it began a pair: with a number carried
    // (an odd count of numbers before it), it is paired and formatted
    // again, in turn; only files of odd counts take this way.
    if (carried_.held) {
      pairBlock(block, carried_);
      lookUp(block);
    }
    carried_ = block.found.lone;
    if (block.found.stop != QueryReader::Stop::kReading) {
      stopped_ = true;
      end_.stop = block.found.stop;
      end_.stop_line = block.found.stop_line;
      end_.item.assign(block.found.item, block.found.item_size);
      end_.item_cut = block.found.item_cut;
    }
  }
  OutputBuffer& out = console_.out();
  char const* const text = block.text;
  std::size_t written = 0;
  std::size_t misses_written = 0;
  if (console_.merged() && block.miss_count > 0) {
    // A block of hits only goes out as it is, without a copy.
    appendMerged(out, miss_prefix_, block);
    written = block.text_size;
    misses_written = block.miss_count;
  } else if (console_.interleaved()) {
    // Each miss's line follows its record line, as a run that wrote them
    // one by one would show them.
    for (; misses_written < block.miss_count; ++misses_written) {
      MissLine const& miss = block.misses[misses_written];
      out.writeThrough(text + written, miss.end - written);
      written = miss.end;
      writeMissLines(console_, miss_prefix_, lined_.get(), block,
                     misses_written, misses_written + 1);
      if (!out.status().ok()) return false;
    }
  }
  if (written < block.text_size) {
    out.writeThrough(text + written, block.text_size - written);
  }
  // Elsewhere the block's error lines go out together, after its text.
  writeMissLines(console_, miss_prefix_, lined_.get(), block, misses_written,
                 block.miss_count);
  if (!block.skipped.empty()) {
    console_.warn(queries_name_, block.skipped_line, block.skipped);
  }
  if (block.answer_now) console_.showPending();
  return out.status().ok();
}

QueryReader::End ListingPhase::end() const {
  if (input_.interactive()) return pairs_.end();
  QueryReader::End end = end_;
  if (!stopped_) {
    end.stop = QueryReader::Stop::kEnd;
    // A read error drops a lone number's warning, as it does the listing's.
    if (carried_.held && input_.status().ok()) {
      end.lone_number_line = carried_.line;
    }
  }
  return end;
}

}  // namespace acesso
