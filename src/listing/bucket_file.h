// BucketFile: the data file opened for reading bucket images by number, with
// every address that holds no whole image told apart as a miss.
#ifndef ACESSO_LISTING_BUCKET_FILE_H_
#define ACESSO_LISTING_BUCKET_FILE_H_

#include <cstdint>

#include "format/bucket_format.h"
#include "io/random_access_file.h"

namespace acesso {

class BucketFile {
 public:
  // Why a bucket number has no image.
  enum class Miss {
    kNone,       // the image is there
    kBelowOne,   // numbers start at 1
    kPastEnd,    // the file ends before the bucket starts
    kCutShort,   // the file ends inside the bucket
    kReadError,  // the system failed to read it
  };

  // Where a bucket starts in the file, when the file holds its whole image;
  // otherwise why not.
  struct Location {
    Miss miss = Miss::kBelowOne;
    std::uint64_t start = 0;  // byte offset, when miss is kNone
  };

  BucketFile() = default;
  BucketFile(BucketFile const&) = delete;
  BucketFile& operator=(BucketFile const&) = delete;

  // Opens path for binary reading. On failure error() holds the errno value.
  bool open(char const* path);
  // As open, for the file that descriptor reads (see
  // RandomAccessFile::openDescriptor); descriptor stays the caller's.
  bool openDescriptor(int descriptor) {
    return file_.openDescriptor(descriptor);
  }
  int error() const { return file_.error(); }

  // The file's size in bytes when it was opened, or as a failed read found
  // it since.
  std::uint64_t size() const { return file_.size(); }

  // Number of whole images in the file.
  std::uint64_t buckets() const { return file_.size() / TAMANHO_BUCKET; }

  // Where bucket number (from 1) lies, as the file stands now.
  Location locate(std::int64_t number) const {
    Location where;
    if (number < 1) return where;
    where.start = offsetBucket(number);
    where.miss = missAt(where.start);
    return where;
  }

  // Tells the file that the slot at index (0 to 2) of the bucket at where is
  // read soon; see RandomAccessFile::willRead. A miss is not hinted.
  void willRead(Location const& where, int index);

  // An image of the bucket at where whose slot at index (0 to 2) holds
  // the file's bytes (the other slots' bytes are unspecified), valid until
  // the next call; or null with *miss set when the file holds no whole image
  // there. The file is read afresh: when it has shrunk since it was located,
  // *miss says how the file ends now.
  unsigned char const* readSlot(Location const& where, int index, Miss* miss);

  // The whole image of bucket number (from 1), valid until the next call, or
  // null with *miss set. Each call reads afresh.
  unsigned char const* read(std::int64_t number, Miss* miss);

  void close();

 private:
  // Why the file as it stands now holds no whole image at byte start, or
  // kNone.
  Miss missAt(std::uint64_t start) const {
    std::uint64_t const size = file_.size();
    if (start >= size) return Miss::kPastEnd;
    if (size - start < TAMANHO_BUCKET) return Miss::kCutShort;
    return Miss::kNone;
  }
  // Reads n bytes at offset into image_ + at, or says why not.
  unsigned char const* readRange(Location const& where, std::size_t at,
                                 std::size_t n, Miss* miss);

  RandomAccessFile file_;
  unsigned char image_[TAMANHO_BUCKET];  // where a read may copy the image
};

// A short English phrase for a miss, for the error stream.
char const* describeMiss(BucketFile::Miss miss);

}  // namespace acesso

#endif  // ACESSO_LISTING_BUCKET_FILE_H_
