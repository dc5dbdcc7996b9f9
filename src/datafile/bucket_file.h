// SPDX-License-Identifier: MIT
// BucketFile: the data file opened for reading bucket images and their slots
// by number, with every address that holds no whole image told apart as a
// miss. openBucketFile chooses how the bytes are read, once: through a
// read-only mapping where the file system makes one (MappedBucketFile), by
// positional reads otherwise (StreamBucketFile). Its reads may run on
// several threads at once.
#ifndef ACESSO_DATAFILE_BUCKET_FILE_H_
#define ACESSO_DATAFILE_BUCKET_FILE_H_

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

  virtual ~BucketFile() = default;
  BucketFile(BucketFile const&) = delete;
  BucketFile& operator=(BucketFile const&) = delete;

  // The system's reason for the first read that failed (a kReadError);
  // ok() when none has. A file found shorter than when it was located is
  // no failure: its reads miss as past the end or cut short.
  Status status() const;

  // Whether the reads go through a mapping.
  virtual bool mapped() const = 0;

  // The file's size in bytes when it was opened, or as a failed read found
  // it since: a read past what the file still holds fails, and the size is
  // taken afresh.
  std::uint64_t size() const { return size_.load(std::memory_order_relaxed); }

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
  // soon: a mapping asks the processor to bring it into its cache, so that
  // the wait overlaps with other work. It changes no result, and a miss is
  // not hinted. Inline, in the lookup's own loop: a few instructions, no
  // call.
  void willRead(Location const& where, int index) const {
    assert(index >= 0 && index < SLOTS_POR_BUCKET);
    if (hinted_ == nullptr || where.miss != Miss::kNone) return;
    hinted_->willRead(where.start + offsetSlot(index), kSlotSize);
  }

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

  // Runs fn(context) where it may read mappedSlot()'s bytes, under one
  // recovery point: false, fn left where it read, when a page of them
  // faults, which means that the file has shrunk. A file read without a
  // mapping has no bytes in place: fn does not run and the answer is false,
  // so that the caller reads each slot by readSlot().
  virtual bool guarded(void (*fn)(void*), void* context) = 0;

  // The slot at index (0 to 2) of the bucket at where, which holds a whole
  // image (where.miss is kNone), viewed in the mapping itself: only inside
  // guarded(), where its bytes are read, and a slot of zeros there may be
  // no part of the file (see allZero): readSlot() tells.
  SlotView mappedSlot(Location const& where, int index) const {
    assert(in_place_ != nullptr && where.miss == Miss::kNone);
    return SlotView(in_place_ + where.start + offsetSlot(index));
  }

 protected:
  // name is the file's name in a failed read's status.
  explicit BucketFile(std::string name) : name_(std::move(name)) {}

  // Copies the n bytes at offset, which lie within size(), to dst. False
  // when the system fails to read them, with the failure kept (fail), or
  // when the file no longer holds them, which is no failure; either way
  // size() is then as the file ends now, as far as the system tells.
  virtual bool copy(unsigned char* dst, std::uint64_t offset,
                    std::size_t n) = 0;

  // Keeps code as the reason of a failed read, unless an earlier one is
  // kept already.
  void fail(int code);

  // Sets the size when the file opens.
  void setSize(std::uint64_t size) {
    size_.store(size, std::memory_order_relaxed);
  }
  // Takes now as the size where it is smaller: threads that find the file
  // shrunk at once keep the smallest size.
  void shrinkTo(std::uint64_t now);

  // The mapping's first byte, the file's byte 0, for mappedSlot(); null
  // without one, and for an empty file.
  unsigned char const* in_place_ = nullptr;
  // The mapping that willRead() hints; null without one.
  FileMapping const* hinted_ = nullptr;

 private:
  // Why the file as it stands now holds no whole image at byte start, or
  // kNone.
  Miss missAt(std::uint64_t start) const {
    std::uint64_t const size = this->size();
    // The usual answer in one comparison: start is below 2^63, far from
    // wrapping.
    if (start + TAMANHO_BUCKET > size) {
      return start >= size ? Miss::kPastEnd : Miss::kCutShort;
    }
    return Miss::kNone;
  }
  // Reads n bytes at at within the bucket at where into dst, or says why
  // not.
  bool readRange(unsigned char* dst, Location const& where, std::size_t at,
                 std::size_t n, Miss* miss);

  std::string const name_;
  std::atomic<std::uint64_t> size_{0};
  // The errno value of the first failed read, 0 when none has failed; kept
  // without the name, so that a failed read allocates nothing.
  std::atomic<int> status_code_{0};
};

// Opens path for reading through file_system and takes its size, into
// *file: mapped when the file system makes a mapping of it, read by
// position when it does not (no address space left, a file system that
// does not map, no mapping on this system). Both give the same bytes. A
// FIFO or a socket, which gives no bytes by position, opens at once,
// without waiting for a writer, and reads as an empty file. On failure
// *file is left empty.
[[nodiscard]] Status openBucketFile(
    char const* path, std::unique_ptr<BucketFile>* file,
    FileSystem& file_system = FileSystem::system());

// As openBucketFile, for a file open already, which it takes over (the
// data file that the load put in place, ReplacingFile::commit); a failure
// names the file by its name().
[[nodiscard]] Status openBucketFile(
    std::unique_ptr<ReadableFile> opened, std::unique_ptr<BucketFile>* file,
    FileSystem& file_system = FileSystem::system());

// A short English phrase for a miss, for the error stream.
char const* describeMiss(BucketFile::Miss miss);

}  // namespace acesso

#endif  // ACESSO_DATAFILE_BUCKET_FILE_H_
