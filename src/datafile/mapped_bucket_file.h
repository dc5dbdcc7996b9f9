// SPDX-License-Identifier: MIT
// MappedBucketFile: the BucketFile whose bytes are read through a read-only
// mapping of the whole file, each copy and each group of reads guarded
// against the file shrinking under the mapping.
#ifndef ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_
#define ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "datafile/bucket_file.h"
#include "port/file_system.h"

namespace acesso {

class MappedBucketFile final : public BucketFile {
 public:
  // Reads through mapping; name is the file's name in a failed read's
  // status.
  MappedBucketFile(std::string name, std::unique_ptr<FileMapping> mapping);

  bool mapped() const override { return true; }
  void willRead(Location const& where, int index) override;
  bool guarded(void (*fn)(void*), void* context) override {
    return mapping_->guarded(fn, context);
  }

 private:
  bool copy(unsigned char* dst, std::uint64_t offset, std::size_t n) override;

  std::unique_ptr<FileMapping> const mapping_;
};

}  // namespace acesso

#endif  // ACESSO_DATAFILE_MAPPED_BUCKET_FILE_H_
