// SPDX-License-Identifier: MIT
// StreamBucketFile: the BucketFile whose bytes are read by position, one
// read of exactly the bytes asked for, where no mapping of the file is made.
#ifndef ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_
#define ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "datafile/bucket_file.h"
#include "util/status.h"

namespace acesso {

class StreamBucketFile final : public BucketFile {
 public:
  explicit StreamBucketFile(std::string name) : BucketFile(std::move(name)) {}

  // Opens path and takes its size; a failure's Status names name. A FIFO or
  // a socket, which gives no bytes by position, opens at once, without
  // waiting for a writer, and reads as an empty file.
  Status open(char const* path, char const* name);

  bool mapped() const override { return false; }
  void willRead(Location const&, int) override {}
  bool guarded(void (*)(void*), void*) override { return false; }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;
  // The stream's length now, or -1.
  std::streamoff streamLength();

  // One read at a time: a read is a seek and a read of the one stream.
  std::mutex lock_;
  std::unique_ptr<std::ifstream> stream_;  // none for a FIFO or a socket
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_STREAM_BUCKET_FILE_H_
