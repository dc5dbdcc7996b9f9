// SPDX-License-Identifier: MIT
#include "datafile/bucket_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "fault_file_system.h"
#include "format/bucket.h"
#include "format/bucket_format.h"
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

// The pipeline hands over its blocks' bytes cut anywhere, inside an image
// too: the file holds every image whole, in order, whatever the cuts.
TEST(BucketWriterTest, PiecesCutAnywhereMakeWholeImages) {
  int const count = 12;
  std::string images;
  for (int n = 1; n <= count; ++n) images += imageOf(numbered(n));
  // Pieces of one byte, of an image and a byte, of a few images with an
  // image cut at every end, and all at once.
  std::size_t const piece_sizes[] = {1, TAMANHO_BUCKET + 1, 1000,
                                     images.size()};
  for (std::size_t const piece : piece_sizes) {
    SCOPED_TRACE(testing::Message() << "pieces of " << piece << " bytes");
    TempDir dir;
    BucketWriter writer;
    ASSERT_TRUE(writer.open((dir / "d").string().c_str()).ok());
    for (std::size_t at = 0; at < images.size(); at += piece) {
      std::size_t const n = std::min(piece, images.size() - at);
      ASSERT_TRUE(writer.appendBytes(
          reinterpret_cast<unsigned char const*>(images.data()) + at, n));
    }
    ASSERT_TRUE(writer.close().ok());
    EXPECT_TRUE(writer.status().ok());
    std::string const data = readFile(dir / "d");
    ASSERT_EQ(data.size(), images.size());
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
  BucketWriter writer;
  Status const opened = writer.open(path.c_str());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.code(), ENOENT);
  EXPECT_EQ(opened.file(), path);
  unsigned char image[TAMANHO_BUCKET];
  encodeBucket(image, numbered(1));
  EXPECT_FALSE(writer.appendBytes(image, sizeof image));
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
    BucketWriter writer(faults);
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
