// SPDX-License-Identifier: MIT
#include "listing/imprimir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console_capture.h"
#include "format/bucket_format.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// One image written from the layout by hand: the three records are
// "<b>00000<s> Nome<b><s> Rua<b><s> <s>", slot states 1, and every byte
// that carries no information set to noise that readers must ignore.
std::string handImage(int b) {
  std::string image(TAMANHO_BUCKET, '\0');
  image.replace(0, 4, "\xa5\xa5\xa5\xa5");  // reserved word
  for (int s = 1; s <= 3; ++s) {
    // The slots start at 4, 92 and 180, and the third ends at 268, the end of the bucket.
    std::size_t const base = 4 + 88 * static_cast<std::size_t>(s - 1);
    std::string const tag = std::to_string(b) + std::to_string(s);
    // Only the lowest byte is set; the zeros of the fill make up the rest of a little-endian 1.
    // The periodo below is written the same way.
    image[base] = 1;                                 // status
    image.replace(base + 4, 4, "\x7f\x7f\x7f\x7f");  // record header word
    // Seven digits go into eight bytes, so the zero of the fill at base + 15 ends the text. Bucket
    // 1 slot 2 gets 1000002.
    image.replace(base + 8, 7, std::to_string(b) + "00000" + std::to_string(s));
    image.replace(base + 16, 4 + tag.size(), "Nome" + tag);
    image.replace(base + 49, 3 + tag.size(), "Rua" + tag);
    image.replace(base + 82, 2, "\xee\xee");  // alignment bytes
    image[base + 84] = static_cast<char>(s);  // periodo
  }
  return image;
}

// The text that the listing should show for a slot of handImage(b): record(1, 3) is "1000003
// Nome13 Rua13 3". The space and line end after it are left to the caller, because an empty slot
// prints them too.
std::string record(int b, int s) {
  std::string const tag = std::to_string(b) + std::to_string(s);
  return std::to_string(b) + "00000" + std::to_string(s) + " Nome" + tag +
         " Rua" + tag + " " + std::to_string(s);
}

// Each test starts with its own directory and a data file of buckets 1 to 3, whose nine records
// all differ, so a record read from the wrong place shows in the listing.
class ImprimirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(data_file(), handImage(1) + handImage(2) + handImage(3));
  }
  std::string data_file() const { return (dir_ / "dados.dsk").string(); }
  std::string query_file() const { return (dir_ / "consultas.txt").string(); }

  bool run(std::string const& queries, ConsoleCapture& capture) {
    writeFile(query_file(), queries);
    return imprimir(data_file(), query_file(), capture.console());
  }

  TempDir dir_;
};

TEST_F(ImprimirTest, ListsAddressedRecords) {
  // A query gives the slot first and the bucket second, while heading and record take the bucket
  // first: the query "3 1" is heading(1, 3).
  std::string const one_two = "\n" + heading(1, 1) + record(1, 1) + " \n" +
                              heading(1, 3) + record(1, 3) + " \n";
  // Both cases that warn have their odd item on the third line, after two whole pairs.
  std::string const warning = "acesso-direto: " + query_file() + ":3: ";
  struct Case {
    char const* what;
    std::string queries;
    std::string expected;
    std::string err;
  } const cases[] = {
      {"empty query file", "", "\n", ""},
      {"a pair a line", "1 1\n3 1\n", one_two, ""},
      {"a number a line", "1\n1\n3\n1\n", one_two, ""},
      {"tabs and CR LF", "1\t1\r\n3\t1\r\n", one_two, ""},
      {"odd count", "1 1\n3 1\n2", one_two,
       warning + "a single number at the end has no pair and is ignored\n"},
      {"text ends it", "1 1\n3 1\nfim 2 2\n", one_two,
       warning + "reading stops at 'fim': not an integer\n"},
      {"same bucket twice, then others", "2 3 2 3 3 1",
       "\n" + heading(3, 2) + record(3, 2) + " \n" + heading(3, 2) +
           record(3, 2) + " \n" + heading(1, 3) + record(1, 3) + " \n",
       ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // One character more than a single pause takes, so that a second pause would show as a missing
    // 'y'.
    ConsoleCapture capture("xy");
    EXPECT_TRUE(run(c.queries, capture));
    EXPECT_EQ(capture.out(), c.expected);
    EXPECT_EQ(capture.err(), c.err);
    EXPECT_EQ(capture.unread(), "y");  // exactly one pause
  }
}

// A miss does not stop the listing or make imprimir return false: the last pair, after ten misses,
// still prints its record. Slot 1 of bucket 3 would lie within the 100 bytes left of that bucket,
// yet it counts as a miss, as the bucket is not whole.
TEST_F(ImprimirTest, MissesPrintAnEmptySlotAndAreReported) {
  // Cut the file inside its third bucket.
  fs::resize_file(data_file(), 2 * TAMANHO_BUCKET + 100);
  ConsoleCapture capture;
  EXPECT_TRUE(
      run("4 1  2 2  0 1  -1 2  -2147483648 1  2 0  1 -7  1 3  1 4  "
          "1 2147483647  1 16025999  3 2",
          capture));
  EXPECT_EQ(capture.out(),
            "\n" + heading(1, 4) + " \n" + heading(2, 2) + record(2, 2) +
                " \n" + heading(1, 0) + " \n" + heading(2, -1) + " \n" +
                heading(1, -2147483648L) + " \n" + heading(0, 2) + " \n" +
                heading(-7, 1) + " \n" + heading(3, 1) + " \n" + heading(4, 1) +
                " \n" + heading(2147483647, 1) + " \n" + heading(16025999, 1) +
                " \n" + heading(2, 3) + record(2, 3) + " \n");
  // Every pair is on line 1.
  std::string const where = "acesso-direto: " + query_file() + ":1: ";
  // Bucket 3 starts at byte 536 of the 636 left, so the file ends inside it; bucket 4 would start
  // at 804, so the file ends before it.
  EXPECT_EQ(
      capture.err(),
      where + "Bucket 1 Slot 4: slot numbers are 1 to 3\n" + where +
          "Bucket 1 Slot 0: slot numbers are 1 to 3\n" + where +
          "Bucket 2 Slot -1: slot numbers are 1 to 3\n" + where +
          "Bucket 1 Slot -2147483648: slot numbers are 1 to 3\n" + where +
          "Bucket 0 Slot 2: bucket numbers start at 1\n" + where +
          "Bucket -7 Slot 1: bucket numbers start at 1\n" + where +
          "Bucket 3 Slot 1: the data file ends inside this bucket\n" + where +
          "Bucket 4 Slot 1: the data file ends before this bucket\n" + where +
          "Bucket 2147483647 Slot 1: the data file ends before this "
          "bucket\n" +
          where +
          "Bucket 16025999 Slot 1: the data file ends before this "
          "bucket\n");
}

TEST_F(ImprimirTest, ReadsABucketPastFourGiB) {
  // The offset is 16025998 * 268, which is 2^32 + 168. Cut to 32 bits it would fall inside bucket
  // 1 and give wrong data instead of an error.
  std::int64_t const far = 16025999;  // at byte 4294967464; 168 in 32 bits
  // The file has to end exactly where the far bucket starts, because the stream below appends at
  // the end.
  extendSparse(data_file(), offsetBucket(far));
  {
    // The stream's scope ends before the run, so the image is flushed to the file by the time it
    // is read.
    std::ofstream out(data_file(), std::ios::binary | std::ios::app);
    out << handImage(7);
  }
  ConsoleCapture capture;
  // The image is tagged 7 and not with its bucket number, so its record cannot be taken for one of
  // the first three buckets. The second pair then goes back to the start of the file.
  EXPECT_TRUE(run("2 16025999 1 1", capture));
  EXPECT_EQ(capture.out(), "\n" + heading(far, 2) + record(7, 2) + " \n" +
                               heading(1, 1) + record(1, 1) + " \n");
  EXPECT_EQ(capture.err(), "");
}

TEST_F(ImprimirTest, EmptyMarkerPrintsASingleSpace) {
  std::string image = handImage(1);
  // This is the number field of slot 2, at byte 100. The length 8 is given because the string
  // would otherwise stop before its zero byte. The slot's status stays 1, so it is the marker
  // alone that makes it empty, and unlike a miss it is not reported.
  image.replace(4 + 88 + 8, 8, std::string("ZZZZZZZ\0", 8));
  writeFile(data_file(), image);
  ConsoleCapture capture;
  EXPECT_TRUE(run("2 1", capture));
  EXPECT_EQ(capture.out(), "\n" + heading(1, 2) + " \n");
  EXPECT_EQ(capture.err(), "");
}

TEST_F(ImprimirTest, FilesThatCannotBeOpenedPrintNothing) {
  struct Case {
    char const* what;
    bool data_missing, queries_missing;
  } const cases[] = {
      {"data file", true, false},
      {"query file", false, true},
      {"both", true, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string const d =
        c.data_missing ? (dir_ / "no.dsk").string() : data_file();
    std::string const q =
        c.queries_missing ? (dir_ / "no.txt").string() : query_file();
    // Written in every case, so a missing query file is a path that does not exist and not a file
    // left out.
    writeFile(query_file(), "1 1");
    ConsoleCapture capture("x");
    EXPECT_FALSE(imprimir(d, q, capture.console()));
    EXPECT_EQ(capture.out(), "");
    std::string expected;
    if (c.data_missing) {
      expected += "acesso-direto: " + d + ": No such file or directory\n";
    }
    // With both files missing both messages are expected, the data file's first, so a failure on
    // the first must not keep the second from being tried.
    if (c.queries_missing) {
      expected += "acesso-direto: " + q + ": No such file or directory\n";
    }
    EXPECT_EQ(capture.err(), expected);
    EXPECT_EQ(capture.unread(), "x");  // no pause
  }
}

TEST_F(ImprimirTest, QueryFileThatIsADirectoryIsRefused) {
  ConsoleCapture capture;
  EXPECT_FALSE(imprimir(data_file(), dir_.path().string(), capture.console()));
  EXPECT_EQ(capture.out(), "");
  // Only the path is looked for, since the system's wording for a directory differs from that for
  // a missing file.
  EXPECT_NE(capture.err().find(dir_.path().string()), std::string::npos);
}

}  // namespace

}  // namespace acesso
