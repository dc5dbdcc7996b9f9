/*
 * Reads whole bucket images or single slots of the data file, and explains each failure as a Miss.
 * A bucket number is located first; willRead and readSlot take that result from the caller, while
 * read locates for itself. Both reads end in readRange, which may use the one image_ buffer, so a
 * later read can overwrite an earlier result.
 */
#include "bucket_file.h"

#include <cassert>

bool BucketFile::open(char const* path) { return file_.open(path); }

void BucketFile::willRead(Location const& where, int indice) {
  assert(indice >= 0 && indice < SLOTS_POR_BUCKET);
  if (where.miss != Miss::kNone) return;
  file_.willRead(where.inicio + offsetSlot(indice), TAMANHO_SLOT);
}

unsigned char const* BucketFile::readSlot(Location const& where, int indice,
                                          Miss* miss) {
  assert(indice >= 0 && indice < SLOTS_POR_BUCKET);
  return readRange(where, offsetSlot(indice), TAMANHO_SLOT, miss);
}

unsigned char const* BucketFile::read(std::int64_t numero, Miss* miss) {
  return readRange(locate(numero), 0, TAMANHO_BUCKET, miss);
}

unsigned char const* BucketFile::readRange(Location const& where,
                                           std::size_t at, std::size_t n,
                                           Miss* miss) {
  *miss = where.miss;
  if (*miss != Miss::kNone) return nullptr;
  // Subtracting at makes the result point to where the image would start, so offsets within the
  // image work for partial reads too. For slot index 1, at is 92 and only bytes 92 to 179 may be
  // used.
  unsigned char const* bytes = file_.read(where.inicio + at, n, image_ + at);
  if (bytes != nullptr) return bytes - at;
  // A failed read takes the file's size afresh: a file that has shrunk
  // since it was located names the miss as a run started now would.
  Miss const now = missAt(where.inicio);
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
  // Reached only by a value outside the enumerators; with no default label, a compiler can warn
  // when a new Miss lacks its phrase.
  return "unknown";
}
