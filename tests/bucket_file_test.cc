// SPDX-License-Identifier: MIT
#include "datafile/bucket_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "port/mapped_file_testing.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;
using Miss = BucketFile::Miss;

// Whether the system maps files in this build.
#if defined(ACESSO_TEST_MAPPING)
constexpr bool kMapsFiles = true;
#else
constexpr bool kMapsFiles = false;
#endif

// An image whose every byte is the bucket's number, so a read shows where it
// came from.
std::string image(char mark) { return std::string(TAMANHO_BUCKET, mark); }

// Bytes whose value tells their position, so a read shows where it came
// from.
std::string positions(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  return bytes;
}

// The whole image of bucket number, or "(miss)".
std::string bucketAt(BucketFile& file, std::int64_t number) {
  Miss miss = Miss::kNone;
  unsigned char copy[TAMANHO_BUCKET];
  unsigned char const* got = file.read(number, copy, &miss);
  if (got == nullptr) return "(miss)";
  return std::string(reinterpret_cast<char const*>(got), TAMANHO_BUCKET);
}

// The bytes of slot index of bucket number as the file is now located, or
// "(miss)"; *miss says which.
std::string slotAt(BucketFile& file, BucketFile::Location const& where,
                   int index, Miss* miss) {
  unsigned char copy[kSlotSize];
  SlotView const slot = file.readSlot(where, index, copy, miss);
  if (!slot.valid()) return "(miss)";
  return std::string(reinterpret_cast<char const*>(slot.bytes()), kSlotSize);
}

// Run once with the mapping allowed and once with it refused, as when the
// system has no address space left for it: the results are the same.
class BucketFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { refuseMappingsForTesting(GetParam()); }
  void TearDown() override { refuseMappingsForTesting(false); }
  bool expectMapped() const { return kMapsFiles && !GetParam(); }

  TempDir dir_;
};

TEST_P(BucketFileTest, ReadsWholeImagesAndNamesEveryMiss) {
  // Two and a half buckets.
  writeFile(dir_ / "d", image(1) + image(2) + image(3).substr(0, 134));
  BucketFile file;
  ASSERT_TRUE(file.open((dir_ / "d").string().c_str()).ok());
  EXPECT_EQ(file.mapped(), expectMapped());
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
    unsigned char copy[TAMANHO_BUCKET];
    unsigned char const* got = file.read(c.number, copy, &miss);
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
      std::string const slot =
          slotAt(file, file.locate(c.number), index, &miss);
      EXPECT_EQ(miss, c.miss);
      EXPECT_EQ(slot, c.miss != Miss::kNone
                          ? "(miss)"
                          : std::string(kSlotSize, static_cast<char>(c.mark)));
    }
  }
  EXPECT_TRUE(file.status().ok());
}

TEST_P(BucketFileTest, ReadsBucketsPastFourGiB) {
  std::int64_t const far = 16025999;  // starts at 4294967464
  fs::path const path = dir_ / "sparse";
  writeFile(path, image(1));
  extendSparse(path, offsetBucket(far));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << image(9);
  }
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()).ok());
  EXPECT_EQ(bucketAt(file, far), image(9));
  Miss miss;
  unsigned char copy[TAMANHO_BUCKET];
  EXPECT_EQ(file.read(far + 1, copy, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
}

TEST_P(BucketFileTest, EmptyFileOpensAndHoldsNoBucket) {
  writeFile(dir_ / "empty", "");
  BucketFile file;
  ASSERT_TRUE(file.open((dir_ / "empty").string().c_str()).ok());
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(file.buckets(), 0u);
  file.willRead(file.locate(1), 0);
  Miss miss = Miss::kNone;
  unsigned char copy[TAMANHO_BUCKET];
  EXPECT_EQ(file.read(1, copy, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
}

TEST_P(BucketFileTest, FileThatShrinksAfterTheOpenGivesMissesAsItNowEnds) {
  fs::path const path = dir_ / "d";
  writeFile(path, image(1) + image(2) + image(3));
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()).ok());
  BucketFile::Location const second = file.locate(2);
  fs::resize_file(path, TAMANHO_BUCKET + TAMANHO_BUCKET / 2);
  Miss miss = Miss::kNone;
  unsigned char copy[TAMANHO_BUCKET];
  EXPECT_EQ(file.read(3, copy, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
  EXPECT_EQ(slotAt(file, second, 2, &miss), "(miss)");
  EXPECT_EQ(miss, Miss::kCutShort);
  // A failed read leaves the reads after it unaffected.
  EXPECT_EQ(bucketAt(file, 1), image(1));
}

TEST_P(BucketFileTest, ABucketPastWhatAShrunkFileHoldsIsAMiss) {
  // Several pages, so that the mapping's pages past the new end go away.
  std::string const content = positions(5 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()).ok());
  EXPECT_EQ(file.mapped(), expectMapped());
  std::int64_t const far = 4 * 65536 / TAMANHO_BUCKET;
  BucketFile::Location const where = file.locate(far);
  ASSERT_EQ(where.miss, Miss::kNone);
  std::error_code error;
  fs::resize_file(path, 1000, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  Miss miss = Miss::kNone;
  EXPECT_EQ(slotAt(file, where, 0, &miss), "(miss)");
  EXPECT_EQ(miss, Miss::kPastEnd);
  EXPECT_EQ(file.size(), 1000u);  // taken afresh
  // What is left still reads, and later reads past it miss without a fault.
  EXPECT_EQ(bucketAt(file, 1), content.substr(0, TAMANHO_BUCKET));
  EXPECT_EQ(bucketAt(file, 300), "(miss)");
  // Emptied: nothing reads.
  fs::resize_file(path, 0);
  EXPECT_EQ(slotAt(file, file.locate(1), 0, &miss), "(miss)");
  EXPECT_EQ(bucketAt(file, 1), "(miss)");
  EXPECT_EQ(file.size(), 0u);
}

TEST_P(BucketFileTest, ASlotThatRunsPastWhereAShrunkFileEndsIsAMiss) {
  // The file now ends at a page boundary, inside slot 2 of bucket 245: its
  // first half is still the file's, the rest lies in a page that the file no
  // longer holds.
  std::string const content = positions(3 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()).ok());
  BucketFile::Location const where = file.locate(245);
  std::size_t const slot = static_cast<std::size_t>(where.start) + 92;
  ASSERT_LT(slot, 65536u);
  ASSERT_GT(slot + kSlotSize, 65536u);
  std::error_code error;
  fs::resize_file(path, 65536, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  Miss miss = Miss::kNone;
  EXPECT_EQ(slotAt(file, where, 1, &miss), "(miss)");
  EXPECT_EQ(miss, Miss::kCutShort);
  EXPECT_EQ(file.size(), 65536u);
  // The slot before it lies wholly within what the file still holds.
  EXPECT_EQ(slotAt(file, where, 0, &miss),
            content.substr(slot - kSlotSize, kSlotSize));
}

TEST_P(BucketFileTest, ABucketInTheRestOfAShrunkFilesLastPageIsAMiss) {
  // The mapping still reaches the rest of the page where the file now ends,
  // and the system supplies zero bytes there: those are no part of the file.
  std::string const content = positions(4 * TAMANHO_BUCKET);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  BucketFile file;
  ASSERT_TRUE(file.open(path.string().c_str()).ok());
  BucketFile::Location const third = file.locate(3);
  std::error_code error;
  fs::resize_file(path, TAMANHO_BUCKET, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  Miss miss = Miss::kNone;
  EXPECT_EQ(slotAt(file, third, 1, &miss), "(miss)");
  EXPECT_EQ(miss, Miss::kPastEnd);
  EXPECT_EQ(file.size(), TAMANHO_BUCKET);
  EXPECT_EQ(bucketAt(file, 1), content.substr(0, TAMANHO_BUCKET));
  // Zero bytes that the file does hold read as they are.
  writeFile(path, std::string(2 * TAMANHO_BUCKET, '\0'));
  BucketFile zeros;
  ASSERT_TRUE(zeros.open(path.string().c_str()).ok());
  EXPECT_EQ(bucketAt(zeros, 2), std::string(TAMANHO_BUCKET, '\0'));
  EXPECT_EQ(slotAt(zeros, zeros.locate(2), 2, &miss),
            std::string(kSlotSize, '\0'));
}

TEST_P(BucketFileTest, OpenFailuresNameTheFileAsGiven) {
  BucketFile file;
  std::string const missing = (dir_ / "none").string();
  Status const none = file.open(missing.c_str());
  EXPECT_EQ(none.code(), ENOENT);
  EXPECT_EQ(none.file(), missing);
}

#if !defined(_WIN32)
// Windows removes no file that is open, so there the name cannot go first.
TEST_P(BucketFileTest, AnOpenFileIsReadThoughItsNameHasGone) {
  fs::path const path = dir_ / "d";
  writeFile(path, image(1) + image(2));
  std::unique_ptr<ReadableFile> held;
  ASSERT_TRUE(FileSystem::system()
                  .openToRead(path.string().c_str(), "the data file", &held)
                  .ok());
  fs::remove(path);
  BucketFile file;
  ASSERT_TRUE(file.open(std::move(held)).ok());
  EXPECT_EQ(file.mapped(), expectMapped());
  EXPECT_EQ(bucketAt(file, 2), image(2));
}

// Windows opens no directory to read.
TEST_P(BucketFileTest, AnOpenFileThatHoldsNoBucketsFailsUnderItsName) {
  std::unique_ptr<ReadableFile> held;
  ASSERT_TRUE(
      FileSystem::system()
          .openToRead(dir_.path().string().c_str(), "the data file", &held)
          .ok());
  BucketFile file;
  Status const opened = file.open(std::move(held));
  EXPECT_EQ(opened.code(), EISDIR);
  EXPECT_EQ(opened.file(), "the data file");
}
#endif

INSTANTIATE_TEST_SUITE_P(MappingAllowedOrRefused, BucketFileTest,
                         ::testing::Values(false, true));

}  // namespace

}  // namespace acesso
