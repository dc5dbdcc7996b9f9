// SPDX-License-Identifier: MIT
// BucketFile: the data file opened for reading bucket images and their slots
// by number, through a read-only mapping where one can be made and
// positioned reads of the file otherwise, with every address that holds no
// whole image told apart as a miss. Its reads may run on several threads
// at once.
#ifndef ACESSO_DATAFILE_BUCKET_FILE_H_
#define ACESSO_DATAFILE_BUCKET_FILE_H_

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "format/bucket_format.h"
#include "port/file_system.h"
#include "util/status.h"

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

  // The file is opened and mapped through file_system.
  explicit BucketFile(FileSystem& file_system = FileSystem::system())
      : file_system_(file_system) {}
  ~BucketFile() { close(); }
  BucketFile(BucketFile const&) = delete;
  BucketFile& operator=(BucketFile const&) = delete;

  // Opens path for reading and takes its size: mapped when the system makes
  // a mapping of it, read by position when it does not (no address
  // space left, a file system that does not map, no mapping on this
  // system). Both give the same bytes. A FIFO or a socket, which gives no
  // bytes by position, opens at once, without waiting for a writer, and
  // reads as an empty file.
  Status open(char const* path);

  // As open, for a file opened already, which it now owns: the data file
  // that the load put in place (ReplacingFile::commit). Its name() names it
  // in a failure.
  Status open(std::unique_ptr<ReadableFile> file);

  // The system's reason for the last read that failed (a kReadError, or a
  // file found shorter than when it was located); ok() when none has.
  Status status() const;

  // Whether the reads go through a mapping.
  bool mapped() const { return mapping_ != nullptr; }

  // The file's size in bytes when it was opened, or as a failed read found
  // it since: a read past what the file still holds fails, and the size is
  // taken afresh.
  std::uint64_t size() const {
    if (empty_) return 0;
    return mapping_ != nullptr ? mapping_->size()
                               : stream_size_.load(std::memory_order_relaxed);
  }

  // Number of whole images in the file.
  std::uint64_t buckets() const { return size() / TAMANHO_BUCKET; }

  // Where bucket number (from 1) lies, as the file stands now.
  Location locate(std::int64_t number) const {
    Location where;
    if (number < 1) return where;
    where.start = offsetBucket(number);
    where.miss = missAt(where.start);
    return where;
  }

  // A hint that the slot at index (0 to 2) of the bucket at where is read
  // soon: the mapping asks the processor to bring it into its cache, so that
  // the wait overlaps with other work. It changes no result, and a miss is
  // not hinted.
  void willRead(Location const& where, int index);

  // The slot at index (0 to 2) of the bucket at where, a view of a copy of
  // the file's bytes made in copy, which has room for kSlotSize bytes; or no
  // slot with *miss set when the file holds no whole image there. The file
  // is read afresh: when it has shrunk since it was located, *miss says how
  // the file ends now.
  SlotView readSlot(Location const& where, int index, unsigned char* copy,
                    Miss* miss);

  // The whole image of bucket number (from 1), copied to image, which has
  // room for TAMANHO_BUCKET bytes, and returned; or null with *miss set.
  // Each call reads afresh.
  unsigned char const* read(std::int64_t number, unsigned char* image,
                            Miss* miss);

  // Runs fn(context) where it may read mappedSlot()'s bytes: false, fn left
  // where it read, when a page of them faults, which means that the file
  // has shrunk. Without a mapping, fn runs as it is (and reads nothing).
  bool guarded(void (*fn)(void*), void* context) {
    if (mapping_ != nullptr) return mapping_->guarded(fn, context);
    fn(context);
    return true;
  }

  // The slot at index (0 to 2) of the bucket at where, which holds a whole
  // image (where.miss is kNone), viewed in the mapping itself: its bytes
  // are read only inside guarded(), and a slot of zeros there may be no
  // part of the file (see allZero): readSlot() tells. Only when mapped().
  SlotView mappedSlot(Location const& where, int index) const {
    assert(mapped() && where.miss == Miss::kNone);
    return SlotView(mapping_->bytes() + where.start + offsetSlot(index));
  }

  void close();

 private:
  // Why the file as it stands now holds no whole image at byte start, or
  // kNone.
  Miss missAt(std::uint64_t start) const {
    std::uint64_t const size = this->size();
    if (start >= size) return Miss::kPastEnd;
    if (size - start < TAMANHO_BUCKET) return Miss::kCutShort;
    return Miss::kNone;
  }
  // Reads n bytes at at within the bucket at where into dst, or says why
  // not.
  bool readRange(unsigned char* dst, Location const& where, std::size_t at,
                 std::size_t n, Miss* miss);
  // Copies the n bytes at offset to dst; false, with status() set, when
  // they do not lie within size() or the system fails to read them.
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n);
  // Keeps code as the reason of the last failed read.
  void fail(int code);

  // The reads without a mapping, one at a time (under stream_lock_).
  bool readStream(unsigned char* dst, std::uint64_t offset, std::size_t n);

  FileSystem& file_system_;
  std::unique_ptr<ReadableFile> file_;
  std::unique_ptr<FileMapping> mapping_;  // where one could be made
  std::mutex stream_lock_;
  std::atomic<std::uint64_t> stream_size_{0};
  bool empty_ = false;  // a FIFO or a socket, read as an empty file
  std::string name_;    // the name in a failed read's status
  // The errno value of the last failed read, 0 when none has failed; kept
  // without the name, so that a failed read allocates nothing.
  mutable std::mutex status_lock_;
  int status_code_ = 0;
};

// A short English phrase for a miss, for the error stream.
char const* describeMiss(BucketFile::Miss miss);

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_FILE_H_
