#include "port/stream_destination.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "test_files.h"

namespace {

TEST(StreamDestinationTest, TellsOneFileFromTwo) {
  TempDir dir;
  std::string const one = (dir / "one").string();
  std::string const two = (dir / "two").string();
  std::FILE* first = std::fopen(one.c_str(), "wb");
  std::FILE* again = std::fopen(one.c_str(), "ab");  // the same file
  std::FILE* other = std::fopen(two.c_str(), "wb");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(sameDestination(first, first));
  EXPECT_TRUE(sameDestination(first, again));
  EXPECT_FALSE(sameDestination(first, other));
  EXPECT_FALSE(sameDestination(other, again));
  std::fclose(first);
  std::fclose(again);
  std::fclose(other);
}

}  // namespace
