#include "query_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "broken_reads.h"
#include "test_files.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs pairs(std::string const& bytes, std::size_t buffer) {
  TempDir dir;
  writeFile(dir / "q", bytes);
  InputFile input(buffer);
  EXPECT_TRUE(input.open((dir / "q").string().c_str()));
  QueryReader reader(input);
  Pairs result;
  std::int32_t slot, bucket;
  while (reader.next(&slot, &bucket)) result.emplace_back(slot, bucket);
  EXPECT_FALSE(reader.failed());
  // Once stopped it stays stopped.
  EXPECT_FALSE(reader.next(&slot, &bucket));
  return result;
}

class QueryReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QueryReaderTest, ReadsPairsUntilTheFirstNonNumber) {
  struct Case {
    char const* what;
    std::string bytes;
    Pairs expected;
  } const cases[] = {
      {"empty", "", {}},
      {"only space", " \n\t ", {}},
      {"two lines", "1 1\n3 1\n", {{1, 1}, {3, 1}}},
      {"one number a line", "1\n1\n3\n1\n", {{1, 1}, {3, 1}}},
      {"tabs and CR LF", "2\t5\r\n\v3\f7", {{2, 5}, {3, 7}}},
      {"odd count", "1 1 2", {{1, 1}}},
      {"text in the middle", "1 1 x 2 2", {{1, 1}}},
      {"text right after a number", "1 2x 3 4", {{1, 2}}},
      {"a number right after one", "1 2-3 4", {{1, 2}, {-3, 4}}},
      {"signs", "+1 -2 -0 +0", {{1, -2}, {0, 0}}},
      {"lone sign", "1 - 2", {}},
      {"sign then space", "1 +", {}},
      {"leading zeros", "0000000000000000000003 000001", {{3, 1}}},
      {"int32 limits", "2147483647 -2147483648", {{2147483647, -2147483648}}},
      {"past INT32_MAX", "1 1 1 2147483648 2 2", {{1, 1}}},
      {"past INT32_MIN", "1 -2147483649", {}},
      {"very long number", "1 " + std::string(5000, '9') + " 1 1", {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairs(c.bytes, GetParam()), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, QueryReaderTest,
                         ::testing::Values(1, 2, 5,
                                           InputFile::kDefaultBufferSize));

TEST(QueryReaderTest, ReadErrorAfterTheFirstBlockEndsThePairs) {
  TempDir dir;
  writeFile(dir / "q", "1 2\n3 4\n1 5\n2 6\n");
  int const fd = nextDescriptor();
  InputFile input(10);
  ASSERT_TRUE(input.open((dir / "q").string().c_str()));
  if (!breakReads(fd, dir / "q")) GTEST_SKIP() << "no failing reads here";
  QueryReader reader(input);
  std::int32_t slot = 0;
  std::int32_t bucket = 0;
  ASSERT_TRUE(reader.next(&slot, &bucket));
  EXPECT_EQ(std::make_pair(slot, bucket), std::make_pair(1, 2));
  ASSERT_TRUE(reader.next(&slot, &bucket));
  EXPECT_EQ(std::make_pair(slot, bucket), std::make_pair(3, 4));
  // "1 " ends the first block: the failed read gives no pair.
  EXPECT_FALSE(reader.next(&slot, &bucket));
  EXPECT_TRUE(reader.failed());
}

}  // namespace
