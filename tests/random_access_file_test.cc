#include "io/random_access_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// Whether the system maps files in this build.
#if defined(ACESSO_TEST_MAPPING)
constexpr bool kMapsFiles = true;
#else
constexpr bool kMapsFiles = false;
#endif

// Bytes whose value tells their position, so a read shows where it came
// from.
std::string positions(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  return bytes;
}

std::string bytesAt(RandomAccessFile& file, std::uint64_t offset,
                    std::size_t n) {
  std::string scratch(n, '?');
  unsigned char* to = reinterpret_cast<unsigned char*>(&scratch[0]);
  unsigned char const* got = file.read(offset, n, to);
  if (got == nullptr) return "(failed)";
  return std::string(reinterpret_cast<char const*>(got), n);
}

// Run once with the mapping allowed and once with it refused, as when the
// system has no address space left for it: the results are the same.
class RandomAccessFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { refuseMappingsForTesting(GetParam()); }
  void TearDown() override { refuseMappingsForTesting(false); }
  bool expectMapped() const { return kMapsFiles && !GetParam(); }

  TempDir dir_;
};

TEST_P(RandomAccessFileTest, ReadsRangesWithinTheFileOnly) {
  std::string const content = positions(10000);
  writeFile(dir_ / "f", content);
  RandomAccessFile file;
  ASSERT_TRUE(file.open((dir_ / "f").string().c_str()));
  EXPECT_EQ(file.mapped(), expectMapped());
  EXPECT_EQ(file.size(), content.size());
  struct Case {
    std::uint64_t offset;
    std::size_t n;
    bool inside;
  } const cases[] = {
      {0, 268, true},       {9732, 268, true}, {5000, 1, true},
      {9733, 268, false},   {10000, 1, false}, {UINT64_MAX, 2, false},
      {1, SIZE_MAX, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.offset);
    file.willRead(c.offset, c.n < 300 ? c.n : 300);  // changes nothing
    std::string const got = bytesAt(file, c.offset, c.inside ? c.n : 0);
    if (!c.inside) {
      std::string scratch(16, '?');
      EXPECT_EQ(file.read(c.offset, c.n,
                          reinterpret_cast<unsigned char*>(&scratch[0])),
                nullptr);
      EXPECT_NE(file.error(), 0);
      continue;
    }
    EXPECT_EQ(got, content.substr(static_cast<std::size_t>(c.offset), c.n));
  }
}

TEST_P(RandomAccessFileTest, AReadPastWhatAShrunkFileHoldsFails) {
  // Several pages, so that the mapping's pages past the new end go away.
  std::string const content = positions(5 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  RandomAccessFile file;
  ASSERT_TRUE(file.open(path.string().c_str()));
  EXPECT_EQ(file.mapped(), expectMapped());
  std::error_code error;
  fs::resize_file(path, 1000, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  EXPECT_EQ(bytesAt(file, 4 * 65536, 268), "(failed)");
  EXPECT_NE(file.error(), 0);
  EXPECT_EQ(file.size(), 1000u);  // taken afresh
  // What is left still reads, and later reads past it fail without a fault.
  EXPECT_EQ(bytesAt(file, 0, 1000), content.substr(0, 1000));
  EXPECT_EQ(bytesAt(file, 65536, 268), "(failed)");
  // Emptied: nothing reads.
  fs::resize_file(path, 0);
  EXPECT_EQ(bytesAt(file, 0, 1), "(failed)");
  EXPECT_EQ(file.size(), 0u);
}

TEST_P(RandomAccessFileTest, AReadThatRunsPastWhereAShrunkFileEndsFails) {
  // The file now ends at a page boundary, inside the range read: its first
  // half is still the file's, the rest lies in a page that it no longer
  // holds.
  std::string const content = positions(3 * 65536);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  RandomAccessFile file;
  ASSERT_TRUE(file.open(path.string().c_str()));
  std::error_code error;
  fs::resize_file(path, 65536, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  EXPECT_EQ(bytesAt(file, 65536 - 44, 88), "(failed)");
  EXPECT_EQ(file.size(), 65536u);
  EXPECT_EQ(bytesAt(file, 65536 - 88, 88), content.substr(65536 - 88, 88));
}

TEST_P(RandomAccessFileTest, AReadInTheRestOfAShrunkFilesLastPageFails) {
  // The mapping still reaches the rest of the page where the file now ends,
  // and the system supplies zero bytes there: those are no part of the file.
  std::string const content = positions(4 * 268);
  fs::path const path = dir_ / "f";
  writeFile(path, content);
  RandomAccessFile file;
  ASSERT_TRUE(file.open(path.string().c_str()));
  std::error_code error;
  fs::resize_file(path, 268, error);
  if (error) GTEST_SKIP() << "this system cannot shrink an open file";
  EXPECT_EQ(bytesAt(file, 2 * 268, 268), "(failed)");
  EXPECT_EQ(file.size(), 268u);
  EXPECT_EQ(bytesAt(file, 0, 268), content.substr(0, 268));
  // Zero bytes that the file does hold read as they are.
  writeFile(path, std::string(2 * 268, '\0'));
  RandomAccessFile zeros;
  ASSERT_TRUE(zeros.open(path.string().c_str()));
  EXPECT_EQ(bytesAt(zeros, 268, 268), std::string(268, '\0'));
}

TEST_P(RandomAccessFileTest, OpenFailuresKeepTheReason) {
  RandomAccessFile file;
  EXPECT_FALSE(file.open((dir_ / "none").string().c_str()));
  EXPECT_EQ(file.error(), ENOENT);
  writeFile(dir_ / "empty", "");
  ASSERT_TRUE(file.open((dir_ / "empty").string().c_str()));
  EXPECT_EQ(file.size(), 0u);
  EXPECT_EQ(bytesAt(file, 0, 1), "(failed)");
}

INSTANTIATE_TEST_SUITE_P(MappingAllowedOrRefused, RandomAccessFileTest,
                         ::testing::Values(false, true));

}  // namespace

}  // namespace acesso
