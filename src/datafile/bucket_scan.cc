// SPDX-License-Identifier: MIT
#include "datafile/bucket_scan.h"

#include <cstring>

namespace acesso {

BucketScan::BucketScan(std::size_t buckets_per_block)
    : input_(buckets_per_block * TAMANHO_BUCKET) {}

BucketScan::BucketScan(std::size_t buckets_per_block, FileSystem& file_system)
    : input_(buckets_per_block * TAMANHO_BUCKET, file_system) {}

Status BucketScan::open(char const* path) {
  tail_ = 0;
  return input_.open(path);
}

unsigned char const* BucketScan::next() {
  // The buffer holds whole images, so an image is gathered from two reads
  // only where a read stops short of it, which a file does at its end.
  std::size_t have = 0;
  for (;;) {
    char const* const begin = input_.begin();
    std::size_t const available =
        static_cast<std::size_t>(input_.end() - begin);
    if (have == 0 && available >= TAMANHO_BUCKET) {
      input_.advance(begin + TAMANHO_BUCKET);
      return reinterpret_cast<unsigned char const*>(begin);
    }
    std::size_t const take =
        available < TAMANHO_BUCKET - have ? available : TAMANHO_BUCKET - have;
    std::memcpy(gathered_ + have, begin, take);
    input_.advance(begin + take);
    have += take;
    if (have == TAMANHO_BUCKET) return gathered_;
    if (!input_.refill()) {
      tail_ = input_.status().ok() ? have : 0;
      return nullptr;
    }
  }
}

}  // namespace acesso
