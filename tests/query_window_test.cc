// SPDX-License-Identifier: MIT
#include "listing/query_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace acesso {

namespace {

// Hands out every pair of a query file through a window over a data file of
// `buckets` whole images, as the listing does.
std::vector<QueryPair> throughWindow(std::string const& queries,
                                     std::size_t buckets) {
  TempDir dir;
  writeFile(dir / "d", std::string(buckets * TAMANHO_BUCKET, 'x'));
  writeFile(dir / "q", queries);
  BucketFile file;
  EXPECT_TRUE(file.open((dir / "d").string().c_str()).ok());
  InputFile input;
  EXPECT_TRUE(input.open((dir / "q").string().c_str()).ok());
  QueryReader reader(input);
  QueryWindow window(reader, file);
  std::vector<QueryPair> pairs;
  QueryPair pair;
  while (window.next(&pair)) pairs.push_back(pair);
  EXPECT_FALSE(window.next(&pair));  // stays at the end
  return pairs;
}

TEST(QueryWindowTest, HandsOutEveryPairInOrderAcrossTheRing) {
  // More pairs than the window holds, so the ring wraps several times, with
  // found pairs, misses and bad slots mixed.
  std::string queries;
  std::size_t const count = 3 * QueryWindow::kDepth + 5;
  for (std::size_t k = 0; k < count; ++k) {
    int const slot = static_cast<int>(k % 5);        // 0 and 4 are bad slots
    int const bucket = static_cast<int>(k % 7) - 1;  // -1 to 5; 3 buckets
    queries += std::to_string(slot) + " " + std::to_string(bucket) + "\n";
  }
  queries += "2";  // a trailing single number is no pair
  std::vector<QueryPair> const pairs = throughWindow(queries, 3);
  ASSERT_EQ(pairs.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    QueryPair const& pair = pairs[k];
    EXPECT_EQ(pair.slot, static_cast<int>(k % 5));
    EXPECT_EQ(pair.bucket, static_cast<int>(k % 7) - 1);
    if (!pair.slotValid()) continue;
    using Miss = BucketFile::Miss;
    Miss const expected = pair.bucket < 1   ? Miss::kBelowOne
                          : pair.bucket > 3 ? Miss::kPastEnd
                                            : Miss::kNone;
    EXPECT_EQ(pair.where.miss, expected);
    if (expected == Miss::kNone) {
      EXPECT_EQ(pair.where.start, offsetBucket(pair.bucket));
    }
  }
}

TEST(QueryWindowTest, FewerPairsThanTheWindowAndNone) {
  EXPECT_TRUE(throughWindow("", 1).empty());
  std::vector<QueryPair> const pairs = throughWindow("3 1 1 1", 1);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].slot, 3);
  EXPECT_EQ(pairs[1].slot, 1);
  EXPECT_EQ(pairs[1].where.miss, BucketFile::Miss::kNone);
}

}  // namespace

}  // namespace acesso
