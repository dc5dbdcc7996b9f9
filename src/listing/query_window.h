// SPDX-License-Identifier: MIT
// QueryWindow: the query file's pairs, read a fixed number ahead of the one
// being listed, each located in the data file and hinted as it is read, so
// that the waits for several slots' memory overlap instead of adding up.
#ifndef ACESSO_LISTING_QUERY_WINDOW_H_
#define ACESSO_LISTING_QUERY_WINDOW_H_

#include <cstddef>
#include <cstdint>

#include "datafile/bucket_file.h"
#include "listing/query_reader.h"

namespace acesso {

// One (slot, bucket) pair of the query file and where its bucket lies.
struct QueryPair {
  std::int32_t slot = 0;
  std::int32_t bucket = 0;
  // Where the bucket lay when the pair was read; meaningful only when
  // slotValid().
  BucketFile::Location where;

  bool slotValid() const { return slot >= 1 && slot <= SLOTS_POR_BUCKET; }
};

class QueryWindow {
 public:
  // How many pairs are read ahead of the one being listed.
  static constexpr std::size_t kDepth = 16;

  // ahead false reads no pair before the one before it is handed out, as
  // pairs typed at a terminal need: each is answered before the next is
  // waited for.
  QueryWindow(QueryReader& pairs, BucketFile& file, bool ahead = true)
      : pairs_(pairs), file_(file), depth_(ahead ? kDepth : 1) {}
  QueryWindow(QueryWindow const&) = delete;
  QueryWindow& operator=(QueryWindow const&) = delete;

  // The next pair, in the query file's order, with up to kDepth - 1 pairs
  // after it already read and hinted (none when not reading ahead). False when
  // no pair is left.
  bool next(QueryPair* pair) {
    fill();
    if (listed_ == read_) return false;
    *pair = ring_[listed_++ % kDepth];
    return true;
  }

 private:
  // Reads pairs until the window is full or the pairs end.
  void fill();

  QueryReader& pairs_;
  BucketFile& file_;
  std::size_t const depth_;  // kDepth, or 1
  QueryPair ring_[kDepth];
  std::size_t read_ = 0;    // pairs read so far
  std::size_t listed_ = 0;  // pairs handed out so far
  bool ended_ = false;
};

}  // namespace acesso

#endif  // ACESSO_LISTING_QUERY_WINDOW_H_
