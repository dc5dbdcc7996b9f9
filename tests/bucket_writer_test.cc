// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "test_files.h"

namespace acesso {

namespace {

// A bucket whose records tell it apart from every other: its number is in
// the registration number and in the period.
Bucket numbered(int n) {
  Bucket bucket;
  for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
    bucket.slots[i].status = SLOT_OCUPADO;
    bucket.slots[i].aluno.setMatricula(std::to_string(n).c_str());
    bucket.slots[i].aluno.setNome(("Nome " + std::to_string(i)).c_str());
    bucket.slots[i].aluno.setPeriodo(n);
  }
  return bucket;
}

std::string imageOf(Bucket const& bucket) {
  unsigned char image[TAMANHO_BUCKET];
  encodeBucket(image, bucket);
  return std::string(reinterpret_cast<char const*>(image), TAMANHO_BUCKET);
}

TEST(BucketWriterTest, ImagesAcrossBlockBoundariesAreWrittenWhole) {
  // Blocks of one image, of one image and a byte, of a few images with an
  // image cut at every end, and of a whole number of images.
  std::size_t const block_sizes[] = {TAMANHO_BUCKET, TAMANHO_BUCKET + 1, 1000,
                                     4 * TAMANHO_BUCKET};
  for (std::size_t const block : block_sizes) {
    SCOPED_TRACE(testing::Message() << "block of " << block << " bytes");
    // Enough images to fill two blocks and start a third: some of them
    // straddle a boundary, the last block is partial.
    int const count = static_cast<int>(2 * block / TAMANHO_BUCKET) + 10;
    TempDir dir;
    BucketWriter writer(block);
    ASSERT_TRUE(writer.open((dir / "d").string().c_str()).ok());
    for (int n = 1; n <= count; ++n) ASSERT_TRUE(writer.append(numbered(n)));
    ASSERT_TRUE(writer.close().ok());
    EXPECT_TRUE(writer.status().ok());

    std::string const data = readFile(dir / "d");
    ASSERT_EQ(data.size(), static_cast<std::size_t>(count) * TAMANHO_BUCKET);
    for (int n = 1; n <= count; ++n) {
      std::size_t const at = static_cast<std::size_t>(offsetBucket(n));
      if (data.compare(at, TAMANHO_BUCKET, imageOf(numbered(n))) != 0) {
        ADD_FAILURE() << "bucket " << n << " at byte " << at;
        break;
      }
    }
  }
}

TEST(BucketWriterTest, AFailureNamesTheFileAsGivenAndStays) {
  TempDir dir;
  std::string const path = (dir / "no-such-directory" / "d").string();
  BucketWriter writer(TAMANHO_BUCKET);
  Status const opened = writer.open(path.c_str());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.code(), ENOENT);
  EXPECT_EQ(opened.file(), path);
  EXPECT_FALSE(writer.append(numbered(1)));
  Status const closed = writer.close();
  EXPECT_EQ(closed.code(), ENOENT);
  EXPECT_EQ(writer.status().file(), path);
}

}  // namespace

}  // namespace acesso
