// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "fault_file_system.h"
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

// A write, a reservation, the close or the rename failing part way through
// a load of several blocks: a failed write or commit fails close() with the
// system's reason under the name as given, and the old data file stays
// whole, nothing left beside it; a failed reservation changes nothing.
TEST(BucketWriterTest, FailuresOfTheFileSystemKeepTheOldFile) {
  using Call = FaultFileSystem::Call;
  struct Case {
    char const* what;
    Call call;
    int nth;
    int error;
    int close_error;  // 0: the new file takes the name
  } const cases[] = {
      {"first write, disk full", Call::kWrite, 1, ENOSPC, ENOSPC},
      {"third write, size limit", Call::kWrite, 3, EFBIG, EFBIG},
      {"write, device error", Call::kWrite, 2, EIO, EIO},
      {"reservation, no room", Call::kReserve, 1, ENOSPC, 0},
      {"reservation, not supported", Call::kReserve, 2, EOPNOTSUPP, 0},
      {"close, device error", Call::kClose, 1, EIO, EIO},
      {"rename", Call::kRename, 1, EIO, EIO},
  };
  int const count = 7;
  std::string expected;
  for (int n = 1; n <= count; ++n) expected += imageOf(numbered(n));
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string const path = (dir / "d").string();
    writeFile(path, "old");
    FaultFileSystem faults;
    faults.failCall(c.call, c.nth, c.error);
    BucketWriter writer(TAMANHO_BUCKET, faults);
    ASSERT_TRUE(writer.open(path.c_str()).ok());
    // One image per write, as the pipeline hands over whole blocks.
    for (int n = 1; n <= count; ++n) {
      std::string const image = imageOf(numbered(n));
      writer.appendBytes(reinterpret_cast<unsigned char const*>(image.data()),
                         image.size());
    }
    std::unique_ptr<ReadableFile> committed;
    Status const closed = writer.close(&committed);
    EXPECT_EQ(closed.code(), c.close_error);
    if (c.close_error != 0) {
      EXPECT_EQ(closed.file(), path);
      EXPECT_EQ(committed, nullptr);
      EXPECT_EQ(readFile(path), "old");
    } else {
      EXPECT_TRUE(readFile(path) == expected) << "data differs";
#ifndef _WIN32
      ASSERT_NE(committed, nullptr);
      std::uint64_t size = 0;
      ASSERT_TRUE(committed->size(&size).ok());
      EXPECT_EQ(size, expected.size());
#endif
    }
    std::size_t names = 0;
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++names;
    }
    EXPECT_EQ(names, 1u);
  }
}

}  // namespace

}  // namespace acesso
