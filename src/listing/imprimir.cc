// SPDX-License-Identifier: MIT
#include "listing/imprimir.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "datafile/bucket_file.h"
#include "format/bucket.h"
#include "format/bucket_format.h"
#include "io/escape.h"
#include "io/input_file.h"
#include "listing/query_reader.h"
#include "listing/query_window.h"
#include "record/decimal.h"

namespace acesso {

namespace {

// Appends a text literal, its terminator left out, with a copy of constant
// size, which the compiler does inline.
template <std::size_t N>
void appendLiteral(char*& p, char const (&text)[N]) {
  std::memcpy(p, text, N - 1);
  p += N - 1;
}

// "Bucket %d \t Slot %d \n"
void writeHeading(OutputBuffer& out, std::int32_t bucket, std::int32_t slot) {
  static constexpr char kBucket[] = "Bucket ";
  static constexpr char kSlot[] = " \t Slot ";
  char* p =
      out.reserve(sizeof kBucket + sizeof kSlot + 2 + 2 * kMaxDecimalLength);
  appendLiteral(p, kBucket);
  p += writeDecimal(p, bucket);
  appendLiteral(p, kSlot);
  p += writeDecimal(p, slot);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

// "%s \n" of the text form of the record in slot.
void writeRecordLine(OutputBuffer& out, SlotView slot) {
  char* p = out.reserve(kMaxTextLength + 2);
  p += writeSlotText(p, slot);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

// The record line of a miss, that of an empty record: " \n".
void writeEmptyRecordLine(OutputBuffer& out) {
  char* p = out.reserve(2);
  *p++ = ' ';
  *p++ = '\n';
  out.commit(p);
}

void reportMiss(Console& console, std::int32_t bucket, std::int32_t slot,
                char const* reason) {
  static constexpr char kBucket[] = "Bucket ";
  static constexpr char kSlot[] = " Slot ";
  static constexpr char kColon[] = ": ";
  char message[128];
  char* p = message;
  appendLiteral(p, kBucket);
  p += writeDecimal(p, bucket);
  appendLiteral(p, kSlot);
  p += writeDecimal(p, slot);
  appendLiteral(p, kColon);
  std::size_t const room =
      sizeof message - 1 - static_cast<std::size_t>(p - message);
  std::size_t const length = std::strlen(reason);
  std::size_t const take = length < room ? length : room;
  std::memcpy(p, reason, take);
  p[take] = '\0';
  console.report(message);
}

// The pair's slot, or no slot with *reason set to why the data file has
// none.
SlotView lookup(BucketFile& data_file, QueryPair const& pair,
                char const** reason) {
  if (!pair.slotValid()) {
    *reason = "slot numbers are 1 to 3";
    return SlotView();
  }
  BucketFile::Miss miss;
  SlotView const slot = data_file.readSlot(pair.where, pair.slot - 1, &miss);
  if (!slot.valid()) *reason = describeMiss(miss);
  return slot;
}

// One warning line for each kind of input that the reading left unread: the
// item where it stopped, or a last number without its pair.
void warnUnread(Console& console, QueryReader const& reader, char const* name) {
  QueryReader::Stop const stop = reader.stop();
  if (stop == QueryReader::Stop::kNotANumber ||
      stop == QueryReader::Stop::kOutOfRange) {
    std::string message = "reading stops at '";
    appendEscaped(&message, reader.item());
    message += reader.itemCut() ? "'..." : "'";
    message += stop == QueryReader::Stop::kOutOfRange
                   ? ": a number outside the 32-bit range"
                   : ": not an integer";
    console.warn(name, reader.stopLine(), message);
  }
  if (reader.loneNumberLine() != 0) {
    console.warn(name, reader.loneNumberLine(),
                 "a single number at the end has no pair and is ignored");
  }
}

}  // namespace

bool imprimir(std::string const& data_path, std::string const& queries_path,
              Console& console, int data_descriptor) {
  char const* const queries = InputFile::messageName(queries_path.c_str());
  BucketFile data_file;
  InputFile query_file;
  Status const data_open =
      data_descriptor >= 0
          ? data_file.openDescriptor(data_descriptor, data_path.c_str())
          : data_file.open(data_path.c_str());
  bool const queries_open = query_file.open(queries_path.c_str()).ok();
  if (!data_open.ok()) console.report(data_open);
  if (!queries_open) console.report(query_file.status());
  if (!data_open.ok() || !queries_open) return false;

  // Pairs typed at a terminal are answered one by one, each as soon as its
  // line is entered: nothing is read ahead, and what a pair printed is
  // shown before the next is waited for.
  bool const typed = query_file.interactive();
  OutputBuffer& out = console.out();
  out.append('\n');
  if (typed) console.showPending();
  QueryReader pairs(query_file);
  QueryWindow window(pairs, data_file, !typed);
  QueryPair pair;
  while (out.status().ok() && window.next(&pair)) {
    writeHeading(out, pair.bucket, pair.slot);
    char const* reason = nullptr;
    SlotView const slot = lookup(data_file, pair, &reason);
    if (slot.valid()) {
      writeRecordLine(out, slot);
    } else {
      writeEmptyRecordLine(out);
      reportMiss(console, pair.bucket, pair.slot, reason);
    }
    if (typed) console.showPending();
  }
  bool const read_error = !pairs.status().ok();
  query_file.close();
  data_file.close();
  if (read_error) {
    console.report(query_file.status());
    return false;
  }
  // Only a listing that ran to its end tells what it left unread.
  if (out.status().ok()) warnUnread(console, pairs, queries);
  console.pause(Console::Pause::kContinue);
  return true;
}

}  // namespace acesso
