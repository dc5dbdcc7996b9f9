// SPDX-License-Identifier: MIT
#include "datafile/bucket_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fault_file_system.h"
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

// Run once with the mapping allowed and once with it refused by the file
// system, as when the system has no address space left for it: the results
// are the same.
class BucketFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { file_system_.refuseMappings(GetParam()); }
  bool expectMapped() const { return kMapsFiles && !GetParam(); }

  // The file at path opened, or null when it fails to open.
  std::unique_ptr<BucketFile> open(fs::path const& path) {
    std::unique_ptr<BucketFile> file;
    Status const opened =
        openBucketFile(path.string().c_str(), &file, file_system_);
    EXPECT_TRUE(opened.ok()) << opened.file() << ": " << opened.code();
    return file;
  }

  FaultFileSystem file_system_;
  TempDir dir_;
};

TEST_P(BucketFileTest, ReadsWholeImagesAndNamesEveryMiss) {
  // Two and a half buckets.
  writeFile(dir_ / "d", image(1) + image(2) + image(3).substr(0, 134));
  std::unique_ptr<BucketFile> const file_owned = open(dir_ / "d");
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  std::unique_ptr<BucketFile> const file_owned = open(path);
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
  EXPECT_EQ(bucketAt(file, far), image(9));
  Miss miss;
  unsigned char copy[TAMANHO_BUCKET];
  EXPECT_EQ(file.read(far + 1, copy, &miss), nullptr);
  EXPECT_EQ(miss, Miss::kPastEnd);
}

TEST_P(BucketFileTest, EmptyFileOpensAndHoldsNoBucket) {
  writeFile(dir_ / "empty", "");
  std::unique_ptr<BucketFile> const file_owned = open(dir_ / "empty");
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  std::unique_ptr<BucketFile> const file_owned = open(path);
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  // A file that has shrunk is no read error.
  EXPECT_TRUE(file.status().ok());
}

TEST_P(BucketFileTest, ABucketPastWhatAShrunkFileHoldsIsAMiss) {
  // Several pages, so that the mapping's pages past the new end go away.
  std::string const content = positions(5 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  std::unique_ptr<BucketFile> const file_owned = open(path);
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  EXPECT_TRUE(file.status().ok());
}

TEST_P(BucketFileTest, ASlotThatRunsPastWhereAShrunkFileEndsIsAMiss) {
  // The file now ends at a page boundary, inside slot 2 of bucket 245: its
  // first half is still the file's, the rest lies in a page that the file no
  // longer holds.
  std::string const content = positions(3 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  std::unique_ptr<BucketFile> const file_owned = open(path);
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  EXPECT_TRUE(file.status().ok());
}

// A file cut inside its last page: the mapping still reaches the rest of
// that page, where the system supplies zeros, so a bucket or a slot that
// runs past the new end would read with zeros for the bytes it lacks.
// Each is a miss as the file now ends, and none is a read error.
TEST_P(BucketFileTest, ARangeThatRunsPastWhereAFileCutInAPageEndsIsAMiss) {
  // Bucket 3 is cut 134 bytes in, inside its slot 2.
  std::uint64_t const cut = 2 * TAMANHO_BUCKET + TAMANHO_BUCKET / 2;
  std::string const content = positions(4 * TAMANHO_BUCKET);
  struct Case {
    char const* what;
    std::int64_t bucket;
    int index;  // -1 for the whole image
    Miss miss;
  } const cases[] = {
      {"the bucket cut", 3, -1, Miss::kCutShort},
      {"the slot cut", 3, 1, Miss::kCutShort},
      {"a slot after the cut", 3, 2, Miss::kCutShort},
      {"a slot before the cut", 3, 0, Miss::kNone},
      {"the bucket after", 4, -1, Miss::kPastEnd},
      {"a bucket before", 2, -1, Miss::kNone},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path const path = dir_ / "f";
    writeFile(path, content);
    std::unique_ptr<BucketFile> const file = open(path);
    ASSERT_NE(file, nullptr);
    BucketFile::Location const where = file->locate(c.bucket);
    std::error_code error;
    fs::resize_file(path, cut, error);
    if (error) GTEST_SKIP() << "this system cannot shrink an open file";
    Miss miss = Miss::kNone;
    std::size_t const start = static_cast<std::size_t>(where.start);
    if (c.index < 0) {
      unsigned char copy[TAMANHO_BUCKET];
      unsigned char const* got = file->read(c.bucket, copy, &miss);
      EXPECT_EQ(got != nullptr, c.miss == Miss::kNone);
      if (got != nullptr) {
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(got),
                              TAMANHO_BUCKET),
                  content.substr(start, TAMANHO_BUCKET));
      }
    } else {
      std::string const slot = slotAt(*file, where, c.index, &miss);
      EXPECT_EQ(slot, c.miss != Miss::kNone
                          ? "(miss)"
                          : content.substr(start + offsetSlot(c.index),
                                           kSlotSize));
    }
    EXPECT_EQ(miss, c.miss);
    EXPECT_TRUE(file->status().ok());
  }
}

TEST_P(BucketFileTest, ABucketInTheRestOfAShrunkFilesLastPageIsAMiss) {
  // The mapping still reaches the rest of the page where the file now ends,
  // and the system supplies zero bytes there: those are no part of the file.
  std::string const content = positions(4 * TAMANHO_BUCKET);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  std::unique_ptr<BucketFile> const file_owned = open(path);
  ASSERT_NE(file_owned, nullptr);
  BucketFile& file = *file_owned;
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
  std::unique_ptr<BucketFile> const zeros_owned = open(path);
  ASSERT_NE(zeros_owned, nullptr);
  BucketFile& zeros = *zeros_owned;
  EXPECT_EQ(bucketAt(zeros, 2), std::string(TAMANHO_BUCKET, '\0'));
  EXPECT_EQ(slotAt(zeros, zeros.locate(2), 2, &miss),
            std::string(kSlotSize, '\0'));
  EXPECT_TRUE(file.status().ok());
}

TEST_P(BucketFileTest, OpenFailuresNameTheFileAsGiven) {
  std::unique_ptr<BucketFile> file;
  std::string const missing = (dir_ / "none").string();
  Status const none = openBucketFile(missing.c_str(), &file, file_system_);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(none.code(), ENOENT);
  EXPECT_EQ(none.file(), missing);
}

// A file open already, taken over: it reads under the name it was opened
// with, though that name has gone since.
TEST_P(BucketFileTest, AFileOpenAlreadyIsTakenOverAndKeepsItsName) {
  fs::path const path = dir_ / "d";
  writeFile(path, image(1) + image(2));
  std::unique_ptr<ReadableFile> opened;
  ASSERT_TRUE(
      file_system_.openToRead(path.string().c_str(), "the data file", &opened)
          .ok());
  std::error_code gone;
  fs::remove(path, gone);
  std::unique_ptr<BucketFile> file;
  ASSERT_TRUE(openBucketFile(std::move(opened), &file, file_system_).ok());
  EXPECT_EQ(file->mapped(), expectMapped());
  EXPECT_EQ(bucketAt(*file, 2), image(2));
  // Its failures name it so too.
  file_system_.failCall(FaultFileSystem::Call::kRead, 1, EIO);
  EXPECT_EQ(bucketAt(*file, 1), "(miss)");
  EXPECT_EQ(file->status().file(), "the data file");
}

// A read that fails is a read error for that lookup alone, and the status
// keeps the first failure: a later one, here a read past where the file now
// ends, does not take its place. A failed read of the mapping is a fault,
// which the system tells as EIO; the reads without it fail with the
// system's reason.
TEST_P(BucketFileTest, AFailedReadIsAMissAndTheFirstFailureIsKept) {
  fs::path const path = dir_ / "d";
  writeFile(path, image(1) + image(2) + image(3));
  std::unique_ptr<BucketFile> const file = open(path);
  ASSERT_NE(file, nullptr);
  int const first = expectMapped() ? EIO : ENXIO;
  file_system_.failCall(FaultFileSystem::Call::kRead, 1, first);
  Miss miss = Miss::kNone;
  EXPECT_EQ(slotAt(*file, file->locate(3), 0, &miss), "(miss)");
  EXPECT_EQ(miss, Miss::kReadError);
  EXPECT_EQ(file->status().code(), first);
  EXPECT_EQ(file->status().file(), path.string());
  // The next read of the same slot reads it.
  EXPECT_EQ(slotAt(*file, file->locate(3), 0, &miss),
            std::string(kSlotSize, 3));
  BucketFile::Location const third = file->locate(3);
  std::error_code error;
  fs::resize_file(path, TAMANHO_BUCKET, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  // The first read there finds the file shrunk; the second, located as
  // before, lies past the size taken since.
  for (int index : {2, 1}) {
    EXPECT_EQ(slotAt(*file, third, index, &miss), "(miss)");
    EXPECT_EQ(miss, Miss::kPastEnd);
  }
  EXPECT_EQ(bucketAt(*file, 2), "(miss)");
  EXPECT_EQ(file->status().code(), first);
}

#if !defined(_WIN32)
// Windows opens no directory to read.
TEST_P(BucketFileTest, AnOpenFileThatHoldsNoBucketsFailsUnderItsName) {
  std::unique_ptr<ReadableFile> held;
  ASSERT_TRUE(
      file_system_
          .openToRead(dir_.path().string().c_str(), "the data file", &held)
          .ok());
  std::unique_ptr<BucketFile> file;
  Status const opened = openBucketFile(std::move(held), &file, file_system_);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(opened.code(), EISDIR);
  EXPECT_EQ(opened.file(), "the data file");
}
#endif

INSTANTIATE_TEST_SUITE_P(MappingAllowedOrRefused, BucketFileTest,
                         ::testing::Values(false, true));

}  // namespace

}  // namespace acesso
