#include "bucket_file.h"

bool BucketFile::open(char const* path) { return file_.open(path); }

unsigned char const* BucketFile::read(std::int64_t numero, Miss* miss) {
  if (numero < 1) {
    *miss = Miss::kBelowOne;
    return nullptr;
  }
  std::uint64_t const inicio = offsetBucket(numero);
  std::uint64_t const size = file_.size();
  if (inicio >= size) {
    *miss = Miss::kPastEnd;
    return nullptr;
  }
  if (size - inicio < TAMANHO_BUCKET) {
    *miss = Miss::kCutShort;
    return nullptr;
  }
  unsigned char const* image = file_.read(inicio, TAMANHO_BUCKET, image_);
  if (image == nullptr) {
    *miss = Miss::kReadError;
    return nullptr;
  }
  *miss = Miss::kNone;
  return image;
}

void BucketFile::willRead(std::int64_t numero, int indice) {
  if (numero < 1 || indice < 0 || indice >= SLOTS_POR_BUCKET) return;
  std::uint64_t const inicio = offsetBucket(numero);
  if (inicio >= file_.size() || file_.size() - inicio < TAMANHO_BUCKET) return;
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
