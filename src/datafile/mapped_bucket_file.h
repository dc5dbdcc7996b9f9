// SPDX-License-Identifier: MIT
// MappedBucketFile: the BucketFile whose bytes are read through a read-only
// mapping of the whole file, each copy and each group of reads guarded
// against the file shrinking under the mapping.
#ifndef ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_
#define ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "datafile/bucket_file.h"
#include "port/mapped_file.h"
#include "util/status.h"

namespace acesso {

class MappedBucketFile final : public BucketFile {
 public:
  explicit MappedBucketFile(std::string name) : BucketFile(std::move(name)) {}

  // Opens path, or the file that descriptor reads (which stays the
  // caller's), and maps it. A failure is that the file cannot be opened,
  // or is a directory; success with mapped() false is that no mapping of
  // it could be made, and nothing is then held open. A FIFO or a socket
  // opens without waiting for a writer, counts as mapped and holds nothing.
  Status open(char const* path);
  Status openDescriptor(int descriptor, char const* name);

  bool mapped() const override { return mapping_.mapped(); }
  void willRead(Location const& where, int index) override;
  bool guarded(void (*fn)(void*), void* context) override {
    return mapping_.guarded(fn, context);
  }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;
  // Takes the size and the first byte of the mapping just made.
  void takeMapping();

  MappedFile mapping_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_
