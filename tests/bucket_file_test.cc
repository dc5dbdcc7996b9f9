#include "listing/bucket_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;
using Miss = BucketFile::Miss;

// An image whose every byte is the bucket's number, so a read shows where it
// came from.
std::string image(char mark) { return std::string(TAMANHO_BUCKET, mark); }

TEST(BucketFileTest, ReadsWholeImagesAndNamesEveryMiss) {
  TempDir dir;
  // Two and a half buckets.
  writeFile(dir / "d", image(1) + image(2) + image(3).substr(0, 134));
  BucketFile file;
  ASSERT_TRUE(file.open((dir / "d").string().c_str()));
  EXPECT_EQ(file.buckets(), 2u);

  struct Case {
    std::int64_t number;
    Miss miss;
    int mark;
  } const cases[] = {
      {1, Miss::kNone, 1},
      {2, Miss::kNone, 2},
      {3, Miss::kCutShort, 0},
      {4, Miss::kPastEnd, 0},
      {0, Miss::kBelowOne, 0},
      {-1, Miss::kBelowOne, 0},
      {INT32_MIN, Miss::kBelowOne, 0},
      {INT32_MAX, Miss::kPastEnd, 0},
      // In 32-bit arithmetic this bucket would start at byte 168.
      {16025999, Miss::kPastEnd, 0},
      {1, Miss::kNone, 1},  // a miss leaves later reads unaffected
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.number);
    // A hint about any address, held or not, changes nothing.
    for (int index = 0; index < SLOTS_POR_BUCKET; ++index) {
      file.willRead(file.locate(c.number), index);
    }
    Miss miss = Miss::kNone;
    unsigned char const* got = file.read(c.number, &miss);
    EXPECT_EQ(miss, c.miss);
    if (c.miss == Miss::kNone) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<char const*>(got), TAMANHO_BUCKET),
                image(static_cast<char>(c.mark)));
    } else {
      EXPECT_EQ(got, nullptr);
    }
    // A slot's read finds the same miss, or that slot's bytes.
    for (int index = 0; index < SLOTS_POR_BUCKET; ++index) {
      unsigned char const* slot =
          file.readSlot(file.locate(c.number), index, &miss);
      EXPECT_EQ(miss, c.miss);
      if (c.miss != Miss::kNone) {
        EXPECT_EQ(slot, nullptr);
        continue;
      }
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(
          std::string(reinterpret_cast<char const*>(slot) + offsetSlot(index),
                      kSlotSize),
          std::string(kSlotSize, static_cast<char>(c.mark)));
    }
  }
}

TEST(BucketFileTest, ReadsBucketsPastFourGiB) {
  TempDir dir;
  std::int64_t const far = 16025999;  // starts at 4294967464
  fs::path const path = dir / "sparse";
  writeFile(path, image(1));
  extendSparse(path, offsetBucket(far));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << image(9);
  }
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()));
  Miss miss;
  unsigned char const* got = file.read(far, &miss);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got[0], 9);
  EXPECT_EQ(got[TAMANHO_BUCKET - 1], 9);
  EXPECT_EQ(file.read(far + 1, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
}

TEST(BucketFileTest, EmptyFileOpensAndHoldsNoBucket) {
  TempDir dir;
  writeFile(dir / "empty", "");
  BucketFile file;
  ASSERT_TRUE(file.open((dir / "empty").string().c_str()));
  EXPECT_EQ(file.buckets(), 0u);
  file.willRead(file.locate(1), 0);
  Miss miss = Miss::kNone;
  EXPECT_EQ(file.read(1, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
}

// Through the stream reads; the mapping's case is in
// random_access_file_test.cc, over whole pages.
TEST(BucketFileTest, FileThatShrinksAfterTheOpenGivesMissesAsItNowEnds) {
  refuseMappingsForTesting(true);
  TempDir dir;
  fs::path const path = dir / "d";
  writeFile(path, image(1) + image(2) + image(3));
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()));
  fs::resize_file(path, TAMANHO_BUCKET + TAMANHO_BUCKET / 2);
  Miss miss = Miss::kNone;
  EXPECT_EQ(file.read(3, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
  EXPECT_EQ(file.readSlot(file.locate(2), 2, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kCutShort);
  // A failed read leaves the reads after it unaffected.
  unsigned char const* got = file.read(1, &miss);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got[0], 1);
  refuseMappingsForTesting(false);
}

TEST(BucketFileTest, MissingFileFailsToOpen) {
  TempDir dir;
  BucketFile file;
  EXPECT_FALSE(file.open((dir / "none").string().c_str()));
  EXPECT_NE(file.error(), 0);
}

}  // namespace

}  // namespace acesso
