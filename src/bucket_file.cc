#include "bucket_file.h"

bool BucketFile::open(char const* path) { return file_.open(path); }

BucketFile::Miss BucketFile::locate(std::int64_t numero,
                                    std::uint64_t* inicio) const {
  if (numero < 1) return Miss::kBelowOne;
  *inicio = offsetBucket(numero);
  std::uint64_t const size = file_.size();
  if (*inicio >= size) return Miss::kPastEnd;
  if (size - *inicio < TAMANHO_BUCKET) return Miss::kCutShort;
  return Miss::kNone;
}

unsigned char const* BucketFile::read(std::int64_t numero, Miss* miss) {
  std::uint64_t inicio = 0;
  *miss = locate(numero, &inicio);
  if (*miss != Miss::kNone) return nullptr;
  unsigned char const* image = file_.read(inicio, TAMANHO_BUCKET, image_);
  if (image == nullptr) *miss = Miss::kReadError;
  return image;
}

void BucketFile::willRead(std::int64_t numero, int indice) {
  std::uint64_t inicio = 0;
  if (indice < 0 || indice >= SLOTS_POR_BUCKET) return;
  if (locate(numero, &inicio) != Miss::kNone) return;
  file_.willRead(inicio + offsetSlot(indice), TAMANHO_SLOT);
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
  return "unknown";
}
