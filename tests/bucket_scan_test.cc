// SPDX-License-Identifier: MIT
#include "datafile/bucket_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "test_files.h"

namespace acesso {

namespace {

// A file of n bytes, byte i holding i * 7 modulo 251, so that every image
// differs from its neighbours.
std::string bytes(std::size_t n) {
  std::string all(n, '\0');
  for (std::size_t i = 0; i < n; ++i) all[i] = static_cast<char>(i * 7 % 251);
  return all;
}

TEST(BucketScanTest, GivesEveryWholeImageInOrderThenTheTail) {
  // With one image a block, each image ends its block; with 244, all but the largest size fit in a
  // single block.
  for (std::size_t per_block : {1u, 2u, 3u, 244u}) {
    // Sizes lie on and beside image boundaries: 804 is three images and 1340 is five. The last is
    // 244 images and 100 bytes, so with 244 a block the tail comes after a full block.
    for (std::size_t size : {0u, 1u, 267u, 268u, 269u, 804u, 805u, 1339u, 1340u,
                             268u * 244 + 100}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " +
                   std::to_string(per_block) + " images a block");
      TempDir dir;
      std::string const content = bytes(size);
      writeFile(dir / "data", content);
      BucketScan scan(per_block);
      ASSERT_TRUE(scan.open((dir / "data").string().c_str()).ok());
      std::string seen;
      while (unsigned char const* image = scan.next()) {
        seen.append(reinterpret_cast<char const*>(image), 268);
      }
      EXPECT_TRUE(scan.status().ok());
      // Integer division drops the partial image: 805 bytes give 804 bytes of images and a tail of
      // 1.
      EXPECT_EQ(seen, content.substr(0, size / 268 * 268));
      EXPECT_EQ(scan.tail(), size % 268);
      // A call after the end must give null again, not restart the scan or return the tail.
      EXPECT_EQ(scan.next(), nullptr);
    }
  }
}

TEST(BucketScanTest, NamesThatCannotBeReadFailToOpen) {
  TempDir dir;
  BucketScan scan;
  std::string const missing = (dir / "missing").string();
  Status const none = scan.open(missing.c_str());
  EXPECT_EQ(none.code(), ENOENT);
  EXPECT_EQ(none.file(), missing);
  // A directory must fail too, but with no particular code expected.
  EXPECT_NE(scan.open(dir.path().string().c_str()).code(), 0);
}

// A read that fails ends the scan with its reason and no tail; a file that
// shrinks between two reads ends where it now ends, its tail counted. The
// first block, read at the open, is two images.
TEST(BucketScanTest, AFailedReadEndsTheScanAndAShrunkFileEndsSooner) {
  using Call = FaultFileSystem::Call;
  TempDir dir;
  std::string const path = (dir / "data").string();
  std::string const content = bytes(5 * 268);
  struct Case {
    char const* what;
    std::function<void(FaultFileSystem&)> faults;
    std::size_t images;
    int code;
    std::size_t tail;
  } const cases[] = {
      {"the second read fails",
       [](FaultFileSystem& fs) { fs.failCall(Call::kRead, 2, EIO); }, 2, EIO,
       0},
      {"the file shrinks into the fourth image",
       [&path](FaultFileSystem& fs) {
         fs.shrinkAfterRead(path, 1, 3 * 268 + 100);
       },
       3, 0, 100},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir / "data", content);
    FaultFileSystem file_system;
    c.faults(file_system);
    BucketScan scan(2, file_system);
    ASSERT_TRUE(scan.open(path.c_str()).ok());
    std::string seen;
    while (unsigned char const* image = scan.next()) {
      seen.append(reinterpret_cast<char const*>(image), 268);
    }
    EXPECT_EQ(seen, content.substr(0, c.images * 268));
    EXPECT_EQ(scan.status().code(), c.code);
    EXPECT_EQ(scan.tail(), c.tail);
  }
}

}  // namespace

}  // namespace acesso
