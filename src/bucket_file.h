// BucketFile: the data file opened for reading bucket images by number, with
// every address that holds no whole image told apart as a miss.
#ifndef ACESSO_BUCKET_FILE_H_
#define ACESSO_BUCKET_FILE_H_

#include <cstdint>

#include "bucket_format.h"
#include "random_access_file.h"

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

  BucketFile() = default;
  BucketFile(BucketFile const&) = delete;
  BucketFile& operator=(BucketFile const&) = delete;

  // Opens path for binary reading. On failure error() holds the errno value.
  bool open(char const* path);
  int error() const { return file_.error(); }

  // The file's size in bytes when it was opened.
  std::uint64_t size() const { return file_.size(); }

  // Number of whole images in the file.
  std::uint64_t buckets() const { return file_.size() / TAMANHO_BUCKET; }

  // The image of bucket numero (from 1), valid until the next call, or null
  // with *miss set when the file holds no whole image at that number. Each
  // call reads afresh, whatever the calls before it found.
  unsigned char const* read(std::int64_t numero, Miss* miss);

  // Tells the file that slot index indice of bucket numero is read soon,
  // when the file holds that bucket whole; see RandomAccessFile::willRead.
  void willRead(std::int64_t numero, int indice);

  void close();

 private:
  // Where bucket numero starts, when the file holds its whole image;
  // otherwise why not.
  Miss locate(std::int64_t numero, std::uint64_t* inicio) const;

  RandomAccessFile file_;
  unsigned char image_[TAMANHO_BUCKET];  // where a read may copy the image
};

// A short English phrase for a miss, for the error stream.
char const* describeMiss(BucketFile::Miss miss);

#endif  // ACESSO_BUCKET_FILE_H_
