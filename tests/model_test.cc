// SPDX-License-Identifier: MIT
// The whole program against a small model of it: random student files and
// query files, the built program run on each, and its standard output, error
// text, data file and exit status compared with what the model computes
// straight from the input bytes. The model shares no code with the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "line_model.h"
#include "load_model.h"
#include "number_model.h"
#include "program_runner.h"
#include "test_files.h"
#include "test_text.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// ---- The model ----------------------------------------------------------

// The warnings about what the query scan leaves: the item that stops it,
// its first 32 bytes with control bytes and backslashes as \xHH, or a last
// number without its pair.
std::string modelQueryWarnings(std::string const& file) {
  NumberScan const scan = modelScan(file);
  auto lineOf = [&file](std::size_t at) {
    return std::to_string(
        1 + std::count(file.begin(),
                       file.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  std::string const where = "acesso-direto: ../TORVA33.TXT:";
  // The scan reached the end, so every item was a number; only an odd count is left to warn about.
  if (scan.stop == file.size()) {
    if (scan.numbers.size() % 2 == 0) return "";
    return where + lineOf(scan.last) +
           ": a single number at the end has no pair and is ignored\n";
  }
  std::size_t end = scan.stop;
  while (end < file.size() && !modelSpace(file[end])) ++end;
  std::string item;
  // The limit of 32 counts input bytes, not the text written: an item of control bytes can grow to
  // 128 characters here.
  for (std::size_t k = scan.stop; k < end && k < scan.stop + 32; ++k) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative and pass through unescaped.
    unsigned char const c = static_cast<unsigned char>(file[k]);
    if (c < 0x20 || c == 0x7f || c == '\\') {
      // Room for the backslash, the x, two hex digits and the closing null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      item += hex;
    } else {
      item += file[k];
    }
  }
  return where + lineOf(scan.stop) + ": reading stops at '" + item +
         (end - scan.stop > 32 ? "'..." : "'") + ": " +
         (scan.out_of_range ? "a number outside the 32-bit range"
                            : "not an integer") +
         "\n";
}

struct Expected {
  std::string out, err, data;
};

// Builds the texts in the order the program must write them: the whole listing and the student
// warnings first, then each query's answer or miss, and last what the query scan left.
Expected model(std::string const& students, std::string const& queries) {
  std::vector<ModelRecord> const records = modelRecords(students);
  Expected e;
  for (ModelRecord const& r : records) e.out += modelText(r) + "\n";
  e.data = modelData(records);
  // Rounds up to whole buckets of three: 7 records give 9 / 3 = 3, and no records give 2 / 3 = 0,
  // so every bucket number is then a miss.
  std::int64_t const buckets =
      static_cast<std::int64_t>(records.size() + 2) / 3;
  e.out += "\n";
  e.err = modelStudentWarnings(students, "../TORVA32.txt");
  NumberScan const scan = modelScan(queries);
  std::vector<std::int64_t> const& n = scan.numbers;
  // Stepping by pairs with k + 1 in range leaves an unpaired last number out; modelQueryWarnings
  // reports it.
  for (std::size_t k = 0; k + 1 < n.size(); k += 2) {
    std::int64_t const s = n[k], b = n[k + 1];
    // The line on which the pair's first number begins.
    std::ptrdiff_t const begins = static_cast<std::ptrdiff_t>(scan.starts[k]);
    std::string const where =
        "../TORVA33.TXT:" +
        std::to_string(
            1 + std::count(queries.begin(), queries.begin() + begins, '\n')) +
        ": Bucket " + std::to_string(b) + " Slot " + std::to_string(s) + ": ";
    // The heading goes to standard output for a miss too; only the reason goes to the error text.
    e.out +=
        "Bucket " + std::to_string(b) + " \t Slot " + std::to_string(s) + " \n";
    // The first check that fails gives the only reason: slot 0 of bucket 0 is reported for its
    // slot alone.
    char const* miss = nullptr;
    if (s < 1 || s > 3) {
      miss = "slot numbers are 1 to 3";
    } else if (b < 1) {
      miss = "bucket numbers start at 1";
    } else if (b > buckets) {
      miss = "the data file ends before this bucket";
    }
    if (miss != nullptr) {
      e.out += " \n";
      e.err += "acesso-direto: " + where + miss + "\n";
      continue;
    }
    // Both numbers count from 1: bucket 2, slot 3 is record (2 - 1) * 3 + 3 - 1 = 5, counted from
    // 0.
    std::size_t const i = static_cast<std::size_t>((b - 1) * 3 + s - 1);
    // An empty slot of the last bucket is no miss. With 4 records there are 2 buckets, and bucket
    // 2, slot 2 is index 4: an empty answer and no warning.
    e.out += (i < records.size() ? modelText(records[i]) : "") + " \n";
  }
  e.err += modelQueryWarnings(queries);
  return e;
}

// ---- Random inputs ------------------------------------------------------

// Draws from mt19937 with plain modulo, so a seed gives the same files with
// every standard library.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // n must not be 0. The result runs from 0 to n - 1.
  std::size_t below(std::size_t n) { return engine_() % n; }
  bool chance(std::size_t percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  T const& pick(T const (&choices)[N]) {
    return choices[below(N)];
  }

 private:
  std::mt19937 engine_;
};

// Mostly printable ASCII, with extra spaces and digits, some bytes from 128 up, tabs, and a few
// carriage returns and nulls. A newline is never drawn, since it would split the line.
char lineByte(Random& random) {
  std::size_t const kind = random.below(100);
  if (kind < 70) return static_cast<char>(' ' + random.below(95));
  if (kind < 80) return ' ';
  if (kind < 88) return static_cast<char>(128 + random.below(128));
  if (kind < 93) return '\t';
  if (kind < 95) return '\r';
  if (kind < 96) return '\0';
  return static_cast<char>('0' + random.below(10));
}

std::string randomLine(Random& random) {
  static std::size_t const kLengths[] = {1,  5,  7,  8,  38,  39, 40,
                                         70, 71, 72, 73, 100, 300};
  std::size_t length =
      random.chance(50) ? random.pick(kLengths) : 1 + random.below(300);
  if (random.below(300) == 0) length = 70000;  // longer than a read block
  std::string line;
  // The prefix counts towards the length, and the resize below cuts it when the line is shorter
  // than 7 bytes.
  if (random.chance(5)) line = "ZZZZZZZ";
  while (line.size() < length) line += lineByte(random);
  line.resize(length);
  // Lines that end the records come only where randomStudents puts them.
  if (line[0] == '\0' || line[0] == '\r') line[0] = 'x';
  // Random bytes are seldom digits, so most lines long enough to have a byte 71 get one there on
  // purpose.
  if (length > 71 && random.chance(70)) {
    line[71] = static_cast<char>('0' + random.below(10));
  }
  return line;
}

std::string randomStudents(Random& random) {
  static std::size_t const kSmall[] = {0, 1, 2, 3};
  std::size_t count =
      random.chance(30) ? random.pick(kSmall) : 4 + random.below(30);
  if (random.chance(4)) count = 700 + random.below(400);  // many buckets
  static char const* const kEnds[] = {"\n", "\r\n"};
  bool const mixed = random.chance(20);
  std::string const fixed = random.pick(kEnds);
  // Sometimes a line that ends the records, somewhere in the middle.
  static std::string const kEndings[] = {"\n", "\r\n",
                                         std::string("\0rest\n", 6)};
  // A stop equal to count is never reached by the loop, so no ending line is put in.
  std::size_t const stop = random.chance(15) ? random.below(count + 1) : count;
  std::string file;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == stop) file += random.pick(kEndings);
    file += randomLine(random);
    bool const last = i + 1 == count;
    // The last line sometimes goes without its line end.
    if (!last || !random.chance(30)) {
      file += mixed ? std::string(random.pick(kEnds)) : fixed;
    }
  }
  return file;
}

std::string randomQueries(Random& random, std::size_t records) {
  std::int64_t const buckets = static_cast<std::int64_t>(records + 2) / 3;
  static char const* const kSeparators[] = {" ",   " ",  "\n", "\t",   "\r\n",
                                            "   ", "\v", "\f", " \n\t"};
  static std::int64_t const kOddSlots[] = {0, 4, -1, 2147483647,
                                           -2147483647 - 1};
  static char const* const kTails[] = {
      "x",
      "fim 1 1",
      "2147483648 1",
      "-2147483649",
      "-",
      "+ 1",
      "1.5 1",
      "99999999999999999999 1",
      "\x01",
      "\\ 1",
      "a-long-item-of-forty-bytes,-cut-at-32\x1b"};
  // Both changes can meet: 5 becomes "+5" and then "00+5", which reads as two numbers and shifts
  // the pairs after it by one.
  auto number = [&random](std::int64_t value) {
    std::string text = std::to_string(value);
    if (value >= 0 && random.chance(10)) text = "+" + text;
    if (value >= 0 && random.chance(5)) text = "00" + text;
    return text;
  };
  std::string file;
  std::size_t const pairs = random.below(25);
  for (std::size_t k = 0; k < pairs; ++k) {
    std::int64_t slot = 1 + static_cast<std::int64_t>(random.below(3));
    std::int64_t bucket =
        buckets > 0 ? 1 + static_cast<std::int64_t>(
                              random.below(static_cast<std::size_t>(buckets)))
                    : 1;
    // Three draws in eight replace a number with an odd or absent one; the other five keep a pair
    // within the file, if it has buckets at all.
    switch (random.below(8)) {
      case 0:
        slot = random.pick(kOddSlots);
        break;
      case 1: {
        static std::int64_t const kOddBuckets[] = {0, -5, 2147483647,
                                                   -2147483647 - 1, 16025999};
        bucket = random.pick(kOddBuckets);
        break;
      }
      case 2:
        // One to three buckets past the last, so the nearest miss beyond the end is tried often.
        bucket = buckets + 1 + static_cast<std::int64_t>(random.below(3));
        break;
      default:
        break;
    }
    file += number(slot) + random.pick(kSeparators) + number(bucket);
    // A sign right after a number starts the next one.
    bool const glued = random.chance(3);
    file += glued ? "" : random.pick(kSeparators);
    // The sign joins the next pair: "1 2-" followed by "3 1" reads as 1, 2, -3, 1. After the last
    // pair it stands alone or before what is added below.
    if (glued) file += "-";
  }
  if (random.chance(20)) file += "3";  // an odd count
  if (random.chance(20)) file += std::string(" ") + random.pick(kTails);
  return file;
}

// ---- The test -----------------------------------------------------------

constexpr std::uint32_t kSeed = 20261222;
constexpr int kBlocks = 10;
constexpr int kCasesPerBlock = 30;

// Each block is a test of its own, so that ctest can run them side by side.
class ModelTest : public ::testing::TestWithParam<int> {};

TEST_P(ModelTest, ProgramMatchesTheModel) {
  for (int k = 0; k < kCasesPerBlock; ++k) {
    // Blocks take consecutive runs of seeds without overlap: block 2, case 5 adds 2 * 30 + 5 = 65
    // to kSeed.
    std::uint32_t const seed =
        kSeed + static_cast<std::uint32_t>(GetParam() * kCasesPerBlock + k);
    Random random(seed);
    // Both files come from one generator, students first, so a change in how randomStudents draws
    // also changes the queries of the same seed.
    std::string const students = randomStudents(random);
    // The record count comes from the model and not from the lines written, since a line in the
    // middle may end the records.
    std::string const queries =
        randomQueries(random, modelRecords(students).size());
    Expected const want = model(students, queries);

    TempDir root;
    // The program runs one level down because it names its files with "../", as the expected
    // messages do.
    fs::create_directory(root / "work");
    writeFile(root / "TORVA32.txt", students);
    writeFile(root / "TORVA33.TXT", queries);
    RunResult const got = runProgram(root / "work");
    // A missing file becomes a text that differs from the expected bytes, so it is reported like
    // any other difference.
    std::string const data = fs::exists(root / "AcessoDireto.dsk")
                                 ? readFile(root / "AcessoDireto.dsk")
                                 : "(no data file)";

    std::string problems;
    // Misses and warnings do not change the exit status: it must be 0 for every case.
    if (got.status != 0) {
      problems += "exit status " + std::to_string(got.status) + "\n";
    }
    if (got.out != want.out) {
      problems += "stdout " + firstDifference(got.out, want.out) + "\n";
    }
    if (got.err != want.err) {
      problems += "stderr " + firstDifference(got.err, want.err) + "\n";
    }
    if (data != want.data) {
      problems += "data file " + firstDifference(data, want.data) + "\n";
    }
    if (!problems.empty()) {
      // A failure added this way does not end the test, so the block's other seeds still run.
      ADD_FAILURE() << "seed " << seed << " (case " << k << " of block "
                    << GetParam() << "):\n"
                    << problems << "student file:\n"
                    << escaped(students) << "\nquery file:\n"
                    << escaped(queries);
    }
  }
}

// The range leaves out its end, so the blocks are 0 to 9.
INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Range(0, kBlocks));

}  // namespace

}  // namespace acesso
