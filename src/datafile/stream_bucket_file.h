// SPDX-License-Identifier: MIT
// StreamBucketFile: the BucketFile whose bytes are read by position, one
// read of exactly the bytes asked for, where no mapping of the file is made.
#ifndef ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_
#define ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "datafile/bucket_file.h"
#include "port/file_system.h"
#include "util/status.h"

namespace acesso {

class StreamBucketFile final : public BucketFile {
 public:
  // Reads file by position, or nothing when it is a FIFO or a socket,
  // which gives no bytes by position and reads as an empty file; file's
  // name() is its name in a failed read's status.
  explicit StreamBucketFile(std::unique_ptr<ReadableFile> file);

  // Takes the file's size; the system's reason when it cannot.
  Status takeSize();

  bool mapped() const override { return false; }
  void willRead(Location const&, int) override {}
  bool guarded(void (*)(void*), void*) override { return false; }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;

  std::unique_ptr<ReadableFile> const file_;
  bool const by_position_;
  // One read at a time: the file's positional reads are not all safe to
  // make at once (on Windows a read at an offset is a seek and a read).
  std::mutex lock_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_
