// SPDX-License-Identifier: MIT
#include "fault_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "test_files.h"

namespace acesso {

namespace {

using Call = FaultFileSystem::Call;

class FaultFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(path(), "0123456789"); }
  std::string path() const { return (dir_ / "file").string(); }

  std::unique_ptr<ReadableFile> open() {
    std::unique_ptr<ReadableFile> file;
    EXPECT_TRUE(faults_.openToRead(path().c_str(), "the file", &file).ok());
    return file;
  }

  TempDir dir_;
  FaultFileSystem faults_;
};

// Each read of the file, one byte at a time, as the read numbered `fail`
// fails: the reads before it give their byte, the failed one gives none and
// names the file, and the ones after it go on.
TEST_F(FaultFileSystemTest, FailsOnlyTheNthCallOfItsKind) {
  struct Case {
    bool at_offset;
    int fail;
    char const* seen;  // '!' for the failed read
  };
  // A failed sequential read leaves the position where it was.
  for (Case const c : {Case{false, 1, "!012"}, Case{false, 3, "01!2"},
                       Case{true, 2, "0!23"}}) {
    SCOPED_TRACE(c.fail);
    std::unique_ptr<ReadableFile> file = open();
    ASSERT_NE(file, nullptr);
    faults_.failCall(Call::kRead, c.fail, EIO);
    std::string seen;
    for (int k = 1; k <= 4; ++k) {
      char byte = '?';
      std::size_t got = 0;
      Status const read =
          c.at_offset
              ? file->readAt(static_cast<std::uint64_t>(k - 1), &byte, 1, &got)
              : file->read(&byte, 1, &got);
      if (k == c.fail) {
        EXPECT_EQ(read.code(), EIO);
        EXPECT_EQ(read.file(), "the file");
        EXPECT_EQ(got, 0u);
        seen += '!';
      } else {
        ASSERT_TRUE(read.ok());
        ASSERT_EQ(got, 1u);
        seen += byte;
      }
    }
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(FaultFileSystemTest, FailsOpensAndEveryCallFromTheNthOn) {
  faults_.failCall(Call::kOpen, 1, ENOENT);
  std::unique_ptr<ReadableFile> file;
  Status const refused = faults_.openToRead(path().c_str(), "named", &file);
  EXPECT_EQ(refused.code(), ENOENT);
  EXPECT_EQ(refused.file(), "named");
  EXPECT_EQ(file, nullptr);

  std::unique_ptr<WritableFile> out;
  ASSERT_TRUE(
      faults_.openToWrite(path().c_str(), WriteOpen::kEmptied, &out).ok());
  faults_.failFrom(Call::kWrite, 2, ENOSPC);
  EXPECT_TRUE(out->write("ab", 2).ok());
  EXPECT_EQ(out->write("cd", 2).code(), ENOSPC);
  EXPECT_EQ(out->write("ef", 2).code(), ENOSPC);
  EXPECT_EQ(faults_.calls(Call::kWrite), 3);
  EXPECT_TRUE(out->close().ok());
  EXPECT_EQ(readFile(path()), "ab");
}

TEST_F(FaultFileSystemTest, ShrunkFileReadsShorterAfterTheNthRead) {
  std::unique_ptr<ReadableFile> file = open();
  ASSERT_NE(file, nullptr);
  faults_.shrinkAfterRead(path(), 1, 4);
  char bytes[10];
  std::size_t got = 0;
  ASSERT_TRUE(file->readAt(0, bytes, 2, &got).ok());
  EXPECT_EQ(got, 2u);
  ASSERT_TRUE(file->readAt(2, bytes, 8, &got).ok());
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(bytes, got), "23");
  std::uint64_t size = 0;
  ASSERT_TRUE(file->size(&size).ok());
  EXPECT_EQ(size, 4u);
}

TEST_F(FaultFileSystemTest, RefusedMappingLeavesTheFileToItsReads) {
  std::unique_ptr<ReadableFile> file = open();
  ASSERT_NE(file, nullptr);
  faults_.refuseMappings(true);
  std::unique_ptr<FileMapping> mapping;
  ASSERT_TRUE(faults_.map(*file, &mapping).ok());
  EXPECT_EQ(mapping, nullptr);
}

#ifdef ACESSO_TEST_MAPPING
// The file cut under its mapping: the mapping's next read past the new end
// faults and reports it, and stillReaches sees the shorter file.
TEST_F(FaultFileSystemTest, ShrunkFileFaultsItsMapping) {
  writeFile(path(), std::string(3 * 65536, 'x'));
  std::unique_ptr<ReadableFile> file = open();
  ASSERT_NE(file, nullptr);
  std::unique_ptr<FileMapping> mapping;
  ASSERT_TRUE(faults_.map(*file, &mapping).ok());
  ASSERT_NE(mapping, nullptr);
  faults_.shrinkAfterRead(path(), 1, 100);
  unsigned char bytes[16];
  EXPECT_TRUE(mapping->read(bytes, 0, sizeof bytes));
  EXPECT_FALSE(mapping->read(bytes, 2 * 65536, sizeof bytes));
  EXPECT_FALSE(mapping->stillReaches(2 * 65536));
  EXPECT_EQ(mapping->size(), 100u);
}
#endif

}  // namespace

}  // namespace acesso
