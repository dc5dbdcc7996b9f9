/*
 * Serves bucket images, or one slot of them, from the data file. A caller opens the file, locates
 * a bucket, may hint the slot, then reads it; both kinds of read end in readRange, which returns
 * bytes or a reason that describeMiss words.
 */
#include "listing/bucket_file.h"

#include <cassert>

namespace acesso {

bool BucketFile::open(char const* path) { return file_.open(path); }

void BucketFile::willRead(Location const& where, int index) {
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone) return;
  file_.willRead(where.start + offsetSlot(index), kSlotSize);
}

unsigned char const* BucketFile::readSlot(Location const& where, int index,
                                          Miss* miss) {
  // The check vanishes under NDEBUG, so callers must validate the index themselves.
  assert(index >= 0 && index < SLOTS_POR_BUCKET);
  return readRange(where, offsetSlot(index), kSlotSize, miss);
}

unsigned char const* BucketFile::read(std::int64_t number, Miss* miss) {
  // A number below 1 is located as kBelowOne, so readRange returns null before touching the file.
  return readRange(locate(number), 0, TAMANHO_BUCKET, miss);
}

unsigned char const* BucketFile::readRange(Location const& where,
                                           std::size_t at, std::size_t n,
                                           Miss* miss) {
  *miss = where.miss;
  if (*miss != Miss::kNone) return nullptr;
  unsigned char const* bytes = file_.read(where.start + at, n, image_ + at);
  // Stepping back by at gives the image's start, so callers apply the usual slot offsets; only the
  // n bytes from at were read.
  if (bytes != nullptr) return bytes - at;
  // A failed read takes the file's size afresh: a file that has shrunk
  // since it was located names the miss as a run started now would.
  Miss const now = missAt(where.start);
  *miss = now != Miss::kNone ? now : Miss::kReadError;
  return nullptr;
}

void BucketFile::close() { file_.close(); }

char const* describeMiss(BucketFile::Miss miss) {
  switch (miss) {
    case BucketFile::Miss::kNone:
      return "found";
    case BucketFile::Miss::kBelowOne:
      return "bucket numbers start at 1";
    case BucketFile::Miss::kPastEnd:
      return "the data file ends before this bucket";
    case BucketFile::Miss::kCutShort:
      return "the data file ends inside this bucket";
    case BucketFile::Miss::kReadError:
      return "the data file could not be read here";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

}  // namespace acesso
