// SPDX-License-Identifier: MIT
// acesso-inspect run as a user runs it, in a temporary tree: <root>/work is
// its working directory, so its default file is <root>/AcessoDireto.dsk.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "annotated_hex.h"
#include "load_model.h"
#include "app/inspect_command_line.h"
#include "program_runner.h"
#include "test_files.h"

namespace acesso {

namespace {

namespace fs = std::filesystem;

// The source tree, given by the build as a macro; the golden files and the docs are read from it,
// wherever the tests run.
fs::path const kSource = ACESSO_SOURCE_DIR;
// Relative to the work directory that the program is started in. Messages name the file in just
// this form, so the expected error lines are built from it.
constexpr char kDefault[] = "../AcessoDireto.dsk";

// The system's text for ENOENT, which ends the message about a file that is not there.
constexpr char kMissingReason[] = "No such file or directory";

struct Tree {
  TempDir root;
  Tree() { fs::create_directory(root / "work"); }
  explicit Tree(std::string const& data) : Tree() {
    writeFile(root / "AcessoDireto.dsk", data);
  }
  RunResult run(std::vector<std::string> args, std::string const& input = "",
                std::string const& locale = "C") const {
    RunOptions options;
    options.program = ACESSO_INSPECT_PROGRAM;
    options.args = std::move(args);
    options.input = input;
    options.locale = locale;
    return runProgram(root / "work", options);
  }
};

std::string sampleData() {
  // The sample holds five whole buckets, 5 * 268 = 1340 bytes, with no tail; tests that want a
  // tail append bytes to it.
  return bytesFromAnnotatedHex(
      readFile(kSource / "tests/golden/sample.dsk.hex"));
}

// ---- an RFC 4180 reader, to read the CSV back ----

using Row = std::vector<std::string>;

// Splits text into records of fields: a field in double quotes may hold
// commas, line ends and doubled quotes; records end at LF or CR LF.
std::vector<Row> parseCsv(std::string const& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  std::size_t i = 0;
  // True from the first character of a record until its line end. If it is still true when the
  // text runs out, the last record was not ended, which is an error below; an empty text gives no
  // rows and no error.
  bool in_record = false;
  while (i < text.size()) {
    in_record = true;
    // A quote opens a quoted field only as the field's first character; a later one falls through
    // to the error below.
    if (text[i] == '"' && field.empty()) {
      // The loop has no condition of its own: it is left only at the closing quote or by the
      // exception for text that runs out first.
      for (++i;; ++i) {
        if (i >= text.size()) throw std::runtime_error("unclosed quote");
        if (text[i] == '"') {
          // Two quotes stand for one. This step and the loop's own step together pass both, so the
          // second is not taken for the closing quote.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += text[i];
      }
      // Only a comma, a line end or the end of the text may follow the closing quote. The field is
      // not stored here: the separator is left for the next turn of the outer loop, which stores
      // quoted and plain fields alike.
      if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
          text[i] != '\r') {
        throw std::runtime_error("text after a closing quote");
      }
      continue;
    }
    char const c = text[i++];
    if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n' || (c == '\r' && i < text.size() && text[i] == '\n')) {
      // i is already past c, so for CR LF this steps over the LF. A CR with no LF after it does
      // not end the record and is kept as text.
      if (c == '\r') ++i;
      // The last field has no comma after it, so it is stored here; a comma just before the line
      // end thus gives one more, empty field.
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      in_record = false;
    } else if (c == '"') {
      throw std::runtime_error("a quote inside an unquoted field");
    } else {
      field += c;
    }
  }
  if (in_record) throw std::runtime_error("the last record has no line end");
  return rows;
}

// The tests below pick fields by their place in this row: 5 is nome, 8 is faults and 9 is ignored.
Row const kHeader = {"bucket", "slot",     "offset",  "state",  "matricula",
                     "nome",   "endereco", "periodo", "faults", "ignored"};

// The reader is checked by itself first, as the tests below judge the program's output through it.
// The first text holds a comma and doubled quotes in a quoted field, an empty last field before CR
// LF, and a line end within quotes.
TEST(InspectCsvReaderTest, ReadsQuotesCommasAndLineEnds) {
  EXPECT_EQ(parseCsv("a,\"b,\"\"c\"\"\",\r\n\"x\ny\"\n"),
            (std::vector<Row>{{"a", "b,\"c\"", ""}, {"x\ny"}}));
  EXPECT_THROW(parseCsv("a\"b\n"), std::runtime_error);
  EXPECT_THROW(parseCsv("a"), std::runtime_error);
}

// ---- the sample, against hand-checked output ----

TEST(InspectTest, SampleGivesTheGoldenTableAndCsv) {
  // Naming the default file must give the same output as naming none, so both are held against one
  // golden file.
  Tree const tree(sampleData());
  struct Case {
    std::vector<std::string> args;
    char const* golden;
  } const cases[] = {
      {{}, "sample.inspect.txt"},
      {{kDefault}, "sample.inspect.txt"},
      {{"--csv"}, "sample.inspect.csv"},
      {{"--bucket", "2"}, "sample.bucket2.txt"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.golden);
    RunResult const r = tree.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, readFile(kSource / "tests/golden" / c.golden));
  }
}

TEST(InspectTest, BucketInCsvIsThatBucketsThreeRows) {
  Tree const tree(sampleData());
  std::vector<Row> const all =
      parseCsv(readFile(kSource / "tests/golden/sample.inspect.csv"));
  // Five buckets of three slots and the heading. This must hold before the rows are indexed below,
  // hence an assertion that stops the test.
  ASSERT_EQ(all.size(), 1u + 15u);
  for (std::size_t b = 1; b <= 5; ++b) {
    SCOPED_TRACE(b);
    RunResult const r = tree.run({"--bucket", std::to_string(b), "--csv"});
    EXPECT_EQ(r.status, 0);
    std::vector<Row> const rows = parseCsv(r.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], kHeader);
    for (std::size_t s = 0; s < 3; ++s) {
      // Row 0 is the heading and each bucket before b takes three rows: for b = 2 and s = 2 the
      // row is 1 + 3 + 2 = 6.
      EXPECT_EQ(rows[1 + s], all[1 + 3 * (b - 1) + s]);
    }
  }
}

// ---- crafted images ----

// A clean image as this program writes it, slot s holding "200000<s>",
// "Nome <s>", "Rua <s>" and periodo s.
std::string cleanBucket() {
  // One four-byte word and three slots of 88 bytes: 4 + 3 * 88 = 268. Bytes that are not set below
  // stay zero, which ends the texts and keeps the header and alignment bytes clear.
  std::string image(268, '\0');
  for (int s = 0; s < 3; ++s) {
    // Within a slot the state is at 0, a header word at 4, matricula at 8 with 8 bytes, nome at 16
    // and endereco at 49 with 33 bytes each, two alignment bytes at 82 and periodo at 84.
    std::size_t const at = 4 + 88 * static_cast<std::size_t>(s);
    char const n = static_cast<char>('1' + s);
    // The low byte of a little-endian word whose other bytes are zero, so the state is 1,
    // occupied.
    image[at] = 1;
    // Seven digits in a field of eight bytes, which leaves the last byte as the NUL that ends it.
    image.replace(at + 8, 7, std::string("200000") + n);
    image.replace(at + 16, 6, std::string("Nome ") + n);
    image.replace(at + 49, 5, std::string("Rua ") + n);
    image[at + 84] = static_cast<char>(1 + s);
  }
  return image;
}

TEST(InspectTest, EachFaultAndIgnoredNameShowsOnItsRow) {
  struct Case {
    // A fault at one place must show there and nowhere else, so the bytes go into the last slot of
    // the middle of three buckets. Text that fills its field to the last byte is unterminated, a
    // fault; bytes after a NUL are only ignored.
    std::size_t offset;  // in bucket 2, slot 3 (at 268 + 180)
    std::string bytes;
    std::string faults;
    std::string ignored;
  } const cases[] = {
      {0, "\x09", "state", ""},
      {0, "\xff\xff\xff\xff", "state", ""},
      {0, "\x02", "", ""},
      {4, "\x01", "", "header"},
      {8, "2000003X", "matricula-unterminated", ""},
      {16, std::string(33, 'n'), "nome-unterminated", ""},
      {49, std::string(33, 'e'), "endereco-unterminated", ""},
      {8 + 4, std::string("\0z", 2), "", "matricula-after-nul"},
      {16 + 32, "!", "", "nome-after-nul"},
      {49 + 20, "?", "", "endereco-after-nul"},
      {82, "\x01\x02", "", "alignment"},
      {83, "\x80", "", "alignment"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.faults + "|" + c.ignored + " at " +
                 std::to_string(c.offset));
    std::string second = cleanBucket();
    // 180 is 4 + 2 * 88, the start of slot 3. As many bytes are taken out as are put in, so the
    // bucket keeps its 268 bytes and those after it stay in step.
    second.replace(180 + c.offset, c.bytes.size(), c.bytes);
    Tree const tree(cleanBucket() + second + cleanBucket());
    RunResult const r = tree.run({"--csv"});
    std::vector<Row> const rows = parseCsv(r.out);
    ASSERT_EQ(rows.size(), 1u + 9u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      // Three rows of bucket 1 and the third of bucket 2: row 6, the heading being row 0.
      bool const damaged = i == 6;
      EXPECT_EQ(rows[i][8], damaged ? c.faults : "") << i;
      EXPECT_EQ(rows[i][9], damaged ? c.ignored : "") << i;
    }
    // A fault makes the run end with 1 and a line on standard error; an ignored name alone does
    // neither.
    EXPECT_EQ(r.status, c.faults.empty() ? 0 : 1);
    EXPECT_EQ(r.err, c.faults.empty() ? ""
                                      : std::string("acesso-inspect: ") +
                                            kDefault + ": 1 slot has faults\n");

    RunResult const table = tree.run({});
    EXPECT_EQ(table.status, r.status);
    std::string const names =
        (c.faults.empty() ? "" : "  faults: " + c.faults) +
        (c.ignored.empty() ? "" : "  ignored: " + c.ignored);
    // The line end in front ties the match to the start of a row. The offset is 268 + 180 = 448.
    std::size_t const row = table.out.find("\n     2    3       448 ");
    ASSERT_NE(row, std::string::npos) << table.out;
    std::size_t const end = table.out.find('\n', row + 1);
    std::string const line = table.out.substr(row + 1, end - row - 1);
    // The columns take 78 characters, so what follows them is just the names. A slot with none,
    // such as the released one, gives the empty string.
    EXPECT_EQ(line.substr(78), names) << line;
  }
}

// The rows of a table before its summary, and the rest from the empty line.
std::vector<std::string> tableRows(std::string const& table,
                                   std::string* summary) {
  // The first of these line ends closes the last row and the second is the empty line that starts
  // the summary. The table must have such an empty line; the rows are read up to it.
  std::size_t const end = table.find("\n\n");
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < end;) {
    std::size_t const next = table.find('\n', at);
    rows.push_back(table.substr(at, next - at));
    at = next + 1;
  }
  *summary = table.substr(end + 1);
  return rows;
}

// --faults keeps the heading and the rows of the slots that have a fault or
// an ignored name, as the full form gives them, and the whole summary; on a
// clean file no row at all. The status and the error lines stay those of
// the full form.
TEST(InspectTest, FaultsShowsOnlyTheSlotsWithAFaultOrAnIgnoredName) {
  std::string first = cleanBucket();
  // The bucket's word, one slot and the four bytes of the state come first: 4 + 88 + 4 = 96.
  first[4 + 88 + 4] = '\x01';  // bucket 1, slot 2: a header word, ignored
  std::string third = cleanBucket();
  third[180] = '\x09';  // bucket 3, slot 3: a state, a fault
  struct Case {
    std::string data;
    // With the heading as 0, bucket 1 slot 2 is row 2 and bucket 3 slot 3 is row 2 * 3 + 3 = 9.
    std::vector<std::size_t> rows;  // those kept, 1 for the first slot's
  } const cases[] = {
      {first + cleanBucket() + third, {2, 9}},
      {cleanBucket() + cleanBucket(), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.rows.size());
    Tree const tree(c.data);
    RunResult const all = tree.run({});
    RunResult const faults = tree.run({"--faults"});
    EXPECT_EQ(faults.status, all.status);
    EXPECT_EQ(faults.err, all.err);
    std::string all_summary;
    std::string summary;
    std::vector<std::string> const all_rows = tableRows(all.out, &all_summary);
    // The expected rows are taken from the full run rather than written out, so the test holds the
    // two forms to each other and not to a layout.
    std::vector<std::string> expected = {all_rows[0]};
    for (std::size_t row : c.rows) expected.push_back(all_rows[row]);
    EXPECT_EQ(tableRows(faults.out, &summary), expected);
    EXPECT_EQ(summary, all_summary);

    // The CSV has no summary, so here the records alone are compared.
    RunResult const all_csv = tree.run({"--csv"});
    RunResult const csv = tree.run({"--faults", "--csv"});
    EXPECT_EQ(csv.status, all_csv.status);
    EXPECT_EQ(csv.err, all_csv.err);
    std::vector<Row> const all_records = parseCsv(all_csv.out);
    std::vector<Row> expected_records = {kHeader};
    for (std::size_t row : c.rows) {
      expected_records.push_back(all_records[row]);
    }
    EXPECT_EQ(parseCsv(csv.out), expected_records);
  }
}

// "-" reads the data file from standard input, front to back, in every
// form; messages name it "standard input".
TEST(InspectTest, StandardInputIsReadFrontToBack) {
  Tree const tree;
  std::string const sample = sampleData();
  fs::path const golden = kSource / "tests/golden";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } const cases[] = {
      {{"-"}, sample, 0, readFile(golden / "sample.inspect.txt"), ""},
      {{"--csv", "-"}, sample, 0, readFile(golden / "sample.inspect.csv"), ""},
      {{"--bucket", "2", "-"},
       sample,
       0,
       readFile(golden / "sample.bucket2.txt"),
       ""},
      {{"--bucket=6", "-"},
       sample + "xyz",
       1,
       "",
       "acesso-inspect: standard input: no bucket 6: the file holds 5 whole "
       "buckets\nacesso-inspect: standard input: 3 bytes past the last whole "
       "bucket\n"},
      {{"--bucket=1", "-"},
       "",
       1,
       "",
       "acesso-inspect: standard input: no bucket 1: the file holds 0 whole "
       "buckets\n"},
  };
  // The output must equal the golden files made for a named file: only the name in messages
  // differs. For a bucket past the end, the line about the bucket comes before the one about the
  // tail, and nothing goes to standard output.
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult const r = tree.run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

#ifndef _WIN32
// A file whose size the system does not give, a pipe here, is read front to
// back for one bucket as for all, by any name.
TEST(InspectTest, BucketOfAPipeIsFoundReadingForward) {
  Tree const tree;
  std::string const sample = sampleData();
  for (char const* name : {"-", "/dev/stdin"}) {
    for (char const* bucket : {"5", "2"}) {
      SCOPED_TRACE(std::string(name) + " " + bucket);
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      // The sample fits in the pipe's buffer: written whole before the run.
      ASSERT_EQ(write(ends[1], sample.data(), sample.size()),
                static_cast<ssize_t>(sample.size()));
      // The write end must be closed before the run: while it is open the program would wait for
      // more bytes and not see the end of the file.
      close(ends[1]);
      RunOptions options;
      options.program = ACESSO_INSPECT_PROGRAM;
      options.args = {"--bucket", bucket, name};
      options.stdin_fd = ends[0];
      RunResult const r = runProgram(tree.root / "work", options);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // The same bytes given through the runner's own input serve as the reference for the pipe.
      RunResult const direct = tree.run({"--bucket", bucket, "-"}, sample);
      EXPECT_EQ(r.out, direct.out);
      // Searching backwards from position 0 can match only there, so this asks whether the output
      // starts with the text. The total of 5 shows that the pipe was read to its end even where
      // bucket 2 was wanted.
      EXPECT_EQ(r.out.rfind(std::string("bucket ") + bucket + " of 5,", 0), 0u)
          << r.out;
    }
  }
}
#endif

TEST(InspectTest, ReservedWordIsNamedOnEachOfItsBucketsRows) {
  std::string second = cleanBucket();
  // A byte of the word that opens the bucket, before its first slot. It belongs to no slot, so it
  // is named on all three rows of bucket 2, which are rows 4 to 6.
  second[2] = '\x01';
  Tree const tree(cleanBucket() + second);
  RunResult const r = tree.run({"--csv"});
  EXPECT_EQ(r.status, 0);
  std::vector<Row> const rows = parseCsv(r.out);
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(rows[i][9], i > 3 ? "reserved" : "") << i;
  }
  RunResult const table = tree.run({});
  // The summary counts slots, not buckets: one such word gives three.
  EXPECT_NE(table.out.find("\nignored: 3 slots (reserved 3)\n"),
            std::string::npos)
      << table.out;
}

TEST(InspectTest, PartialTailIsCountedAndFailsTheRun) {
  // The shortest tail, one in between and the longest, as one byte more than 267 would make a
  // whole bucket.
  for (std::size_t tail : {1u, 100u, 267u}) {
    SCOPED_TRACE(tail);
    Tree const tree(cleanBucket() + cleanBucket() + std::string(tail, 'x'));
    std::string const line = std::string("acesso-inspect: ") + kDefault + ": " +
                             std::to_string(tail) +
                             " bytes past the last whole bucket\n";
    RunResult const table = tree.run({});
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.err, line);
    EXPECT_NE(table.out.find("\nbuckets: 2\n"), std::string::npos);
    EXPECT_NE(table.out.find("\ntail: " + std::to_string(tail) +
                             " bytes past the last whole bucket\n"),
              std::string::npos);
    RunResult const csv = tree.run({"--csv"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, line);
    // The tail gives no row: two buckets of three slots and the heading are all there is.
    EXPECT_EQ(parseCsv(csv.out).size(), 1u + 6u);
    // Bucket 2 is whole, but the tail still fails the run that asks for it alone.
    RunResult const one = tree.run({"--bucket", "2"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, line);
  }
}

// ---- the map ----

// Twelve buckets and a tail: every state, faults of two kinds, ignored bytes
// that are no fault, and a partial bucket that begins its own place on the
// second line.
std::string mapData() {
  std::string first = cleanBucket();
  first[4 + 88] = 0;   // slot 2 empty
  first[4 + 176] = 2;  // slot 3 released
  std::string second = cleanBucket();
  second[4 + 88] = 9;                                      // a state: a fault
  second.replace(4 + 176 + 16, 33, std::string(33, 'n'));  // no NUL: a fault
  std::string third = cleanBucket();
  third[0] = 1;  // the reserved word: ignored, no fault
  std::string data = first + second + third;
  for (int b = 4; b <= 12; ++b) data += cleanBucket();
  return data + std::string(100, 'x');
}

constexpr char kMapLegend[] =
    "# occupied  . empty  r released  ! fault  ??? partial bucket\n";

// Into a file or a pipe the map is 80 columns wide and never coloured; the
// summary, the error lines and the status are the table's.
TEST(InspectTest, MapDrawsEverySlotThenTheLegendAndTheSummary) {
  Tree const tree(mapData());
  RunResult const table = tree.run({});
  std::string summary;
  tableRows(table.out, &summary);
  std::string const picture =
      "     1 #.r #!! ### ### ### ### ### ### ### ### \n"
      "    11 ### ### ??? \n"
      "\n" +
      std::string(kMapLegend);
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--map"}, {"--map", kDefault}}) {
    RunResult const r = tree.run(args);
    EXPECT_EQ(r.out, picture + summary);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, table.err);
  }
  EXPECT_EQ(table.err, std::string("acesso-inspect: ") + kDefault +
                           ": 100 bytes past the last whole bucket\n" +
                           "acesso-inspect: " + kDefault +
                           ": 2 slots have faults\n");
  RunResult const piped = tree.run({"--map", "-"}, mapData());
  EXPECT_EQ(piped.out, picture + summary);
  EXPECT_EQ(piped.status, 1);
}

// The sample is one line; a clean file's status is 0; one bucket is its own
// line; a file with no bucket has no line.
TEST(InspectTest, MapOfTheSampleAndOfOneBucket) {
  Tree const tree(sampleData());
  std::string const summary =
      readFile(kSource / "tests/golden/sample.inspect.txt");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } const cases[] = {
      {{"--map"},
       "",
       0,
       "     1 ### ### ### ### ##. \n\n" + std::string(kMapLegend) +
           summary.substr(summary.find("\n\n") + 1),
       ""},
      {{"--map", "--bucket", "5"},
       "",
       0,
       "     5 ##. \n\n" + std::string(kMapLegend),
       ""},
      {{"--bucket=2", "--map", "-"},
       sampleData() + "x",
       1,
       "     2 ### \n\n" + std::string(kMapLegend),
       "acesso-inspect: standard input: 1 bytes past the last whole "
       "bucket\n"},
      {{"--map", "-"},
       "",
       0,
       "\n" + std::string(kMapLegend) +
           "\nbuckets: 0\nslots: 0 (0 occupied, 0 empty, 0 released, 0 in "
           "another state)\nfaults: none\nignored: none\ntail: none\n",
       ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult const r = tree.run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// No byte of the file reaches the terminal as a control byte: the table
// holds none but its line ends, and the CSV gives each one as \xHH.
TEST(InspectTest, ControlBytesAreEscapedInEveryForm) {
  std::string image = cleanBucket();
  std::string const nome = "A\x1b]0;pwn\x07\r\n\x7f\\,\"\x01";
  // 4 + 16 is the nome of slot 1. The sixteen bytes fit in its 33 and cover the old text, and a
  // NUL still follows them, so the slot has no fault and the status stays 0.
  image.replace(4 + 16, nome.size(), nome);
  // The backslash is escaped too, as \x5c, so a backslash in the output can only start an escape.
  // The comma and the quote are printable and stay as they are.
  std::string const escaped = "A\\x1b]0;pwn\\x07\\x0d\\x0a\\x7f\\x5c,\"\\x01";
  Tree const tree(image);
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"--bucket", "1"}, {"--csv"}}) {
    RunResult const r = tree.run(args);
    EXPECT_EQ(r.status, 0);
    for (char c : r.out) {
      // Where char is signed, a byte from 0x80 up would be negative and fail the comparison with
      // 0x20, so it is compared as unsigned.
      unsigned char const byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f)) << int{byte};
    }
    // The number of arguments tells the forms apart: two for one bucket, which shows the text
    // whole between quotes, and one for the CSV. The table has none and cuts the long nome, so
    // only its control bytes are checked.
    if (args.size() == 2) {
      EXPECT_NE(r.out.find("\"" + escaped + "\""), std::string::npos);
    }
    if (args.size() == 1) {
      // The reader has taken off the CSV quotes and undoubled the inner one, so the escapes alone
      // remain.
      EXPECT_EQ(parseCsv(r.out)[1][5], escaped);
    }
  }
}

// ---- hostile names, read back by a spreadsheet's reader ----

// Bucket images whose text fields a spreadsheet would run as formulas,
// slot by slot (three to a bucket), with the cells that Python's csv module
// must read back.
struct HostileSlot {
  std::string matricula, nome, endereco;
};
std::vector<HostileSlot> const kHostile = {
    {"-1", "=HYPERLINK(\"http://x\",\"y\")", "@SUM(A1)"},
    {"+1", "=cmd|' /C calc'!A0", "-1"},
    {"@x", "+1", "=1+1"},
    {"2000004", "\tTAB", "\r=CR"},
    {"2000005", "Ana-Maria =1", " =1"},
    {"=", "-", "@"},
    // A ' of the field's own gets one more, so that "'=1+1" and "=1+1" stay
    // apart once the reader drops one.
    {"'1", "'=1+1", "=1+1"},
    {"'", "''", "'@x, y"},
    {"2000009", "'Ana D'Avila", "D'Avila"},
};

std::string hostileData() {
  std::string data;
  for (std::size_t i = 0; i < kHostile.size(); i += 3) {
    std::string image(268, '\0');
    for (std::size_t s = 0; s < 3; ++s) {
      HostileSlot const& h = kHostile[i + s];
      std::size_t const at = 4 + 88 * s;
      image[at] = 1;
      image.replace(at + 8, h.matricula.size(), h.matricula);
      image.replace(at + 16, h.nome.size(), h.nome);
      image.replace(at + 49, h.endereco.size(), h.endereco);
    }
    data += image;
  }
  return data;
}

// A text field as the program escapes its TAB and CR.
std::string escapedTabs(std::string const& text) {
  std::string shown = text;
  std::size_t at;
  while ((at = shown.find('\t')) != std::string::npos) {
    shown.replace(at, 1, "\\x09");
  }
  while ((at = shown.find('\r')) != std::string::npos) {
    shown.replace(at, 1, "\\x0d");
  }
  return shown;
}

// What a spreadsheet shows of a text cell: a ' before text that it would
// run as a formula or that begins with a ' of its own, TAB and CR as the
// program escapes them.
std::string neutralised(std::string const& text) {
  std::string shown = escapedTabs(text);
  std::string const guarded = "=+-@\t\r'";
  if (!text.empty() && guarded.find(text[0]) != std::string::npos) {
    shown.insert(0, "'");
  }
  return shown;
}

// A cell with one leading ' dropped, as a reader that wants the field back
// does.
std::string unguarded(std::string const& cell) {
  return !cell.empty() && cell[0] == '\'' ? cell.substr(1) : cell;
}

// Each text cell is the name with a ' before it where the name would start
// a formula or begins with a '; dropping one leading ' gives every name
// back. The numbers stay numbers.
void expectNeutralisedCells(std::vector<Row> const& rows) {
  ASSERT_EQ(rows.size(), 1 + kHostile.size());
  EXPECT_EQ(rows[0], kHeader);
  for (std::size_t i = 0; i < kHostile.size(); ++i) {
    SCOPED_TRACE(kHostile[i].nome);
    ASSERT_EQ(rows[1 + i].size(), 10u);
    std::string const* const fields[] = {&kHostile[i].matricula,
                                         &kHostile[i].nome,
                                         &kHostile[i].endereco};
    for (std::size_t f = 0; f < 3; ++f) {
      std::string const& cell = rows[1 + i][4 + f];
      EXPECT_EQ(cell, neutralised(*fields[f]));
      EXPECT_EQ(unguarded(cell), escapedTabs(*fields[f]));
    }
    EXPECT_EQ(rows[1 + i][3], "1");
  }
}

// The CSV read back as RFC 4180 says; the table and the byte view still
// show every name as the file holds it.
TEST(InspectTest, CsvCellsThatWouldRunAsFormulasAreNeutralised) {
  Tree const tree(hostileData());
  RunResult const csv = tree.run({"--csv"});
  EXPECT_EQ(csv.status, 0);
  expectNeutralisedCells(parseCsv(csv.out));

  RunResult const bytes = tree.run({"--bucket", "1"});
  EXPECT_NE(bytes.out.find(" \"=HYPERLINK(\"http://x\",\"y\")\"\n"),
            std::string::npos)
      << bytes.out;
  EXPECT_NE(bytes.out.find(" \"-1\"\n"), std::string::npos);
  RunResult const table = tree.run({});
  EXPECT_NE(table.out.find(" -1        =HYPERLINK(\"h> @SUM(A1) "),
            std::string::npos)
      << table.out;
}

#ifndef _WIN32
// Python's csv module, as a spreadsheet's import would, reads the same
// cells. (The Windows build runs under Wine, where no python3 is at hand.)
TEST(InspectTest, PythonsCsvModuleReadsTheNeutralisedCells) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  Tree const tree(hostileData());
  fs::path const csv = tree.root / "hostile.csv";
  RunOptions options;
  options.program = ACESSO_INSPECT_PROGRAM;
  options.args = {"--csv"};
  options.stdout_path = csv.string();
  ASSERT_EQ(runProgram(tree.root / "work", options).status, 0);
  // Each cell, then a unit separator; each row, then a record separator:
  // the CSV's cells hold no control byte of their own.
  writeFile(tree.root / "read.py",
            "import csv, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    for row in csv.reader(f, strict=True):\n"
            "        sys.stdout.write(''.join(c + '\\x1f' for c in row)"
            " + '\\x1e')\n");
  fs::path const cells = tree.root / "cells.txt";
  std::string const command = "python3 '" + (tree.root / "read.py").string() +
                              "' '" + csv.string() + "' > '" + cells.string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Row> rows;
  std::string const text = readFile(cells);
  for (std::size_t at = 0, end;
       (end = text.find('\x1e', at)) != std::string::npos; at = end + 1) {
    Row row;
    std::string const record = text.substr(at, end - at);
    for (std::size_t c = 0, stop;
         (stop = record.find('\x1f', c)) != std::string::npos; c = stop + 1) {
      row.push_back(record.substr(c, stop - c));
    }
    rows.push_back(row);
  }
  expectNeutralisedCells(rows);
}
#endif

// ---- the CSV read back, field by field, for arbitrary images ----

// The bytes that an escaped field stands for: every \xHH back to its byte.
// The field itself holds no control byte and no backslash of its own.
std::string unescaped(std::string const& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    unsigned char const b = static_cast<unsigned char>(field[i]);
    EXPECT_FALSE(b < 0x20 || b == 0x7f) << field;
    // An escape needs three more characters after the backslash, so the last index read is i + 3,
    // which must lie within the field.
    if (b == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      // With the loop's own step this passes the four characters of the escape.
      i += 3;
    } else {
      // A backslash that starts no escape would make the field ambiguous, so it fails the test.
      EXPECT_NE(b, '\\') << field;
      out += field[i];
    }
  }
  return out;
}

std::int64_t word(std::string const& image, std::size_t at) {
  // The word is little-endian: the loop starts at its last byte, the highest, and shifts each
  // lower one in below it.
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) {
    u = u << 8 |
        static_cast<unsigned char>(image[at + static_cast<std::size_t>(k)]);
  }
  // Turns the unsigned value into the signed one by arithmetic in 64 bits: 0xffffffff is
  // 4294967295, less 4294967296 gives -1.
  return u < 0x80000000u ? std::int64_t{u} : std::int64_t{u} - (1LL << 32);
}

std::string text(std::string const& image, std::size_t at, std::size_t size) {
  // The text ends at the first NUL; with none, find gives npos and the whole field is returned, as
  // for an unterminated one.
  std::string const all = image.substr(at, size);
  return all.substr(0, all.find('\0'));
}

// Bytes that make every case likely: mostly zero or printable, some control
// bytes, commas and quotes, and the bytes that give a field its guard.
std::string randomBucket(std::mt19937& random) {
  static char const kChoices[] = {
      0,   0,   0,    0,  'a', 'Z',    ' ',    ',',    '"', '\n',
      '\\', 1,   2,    '\x7f', '\xc3', '\xa9', '\'', '=', '-'};
  std::string image(268, '\0');
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChoices - 1);
  std::uniform_int_distribution<int> coin(0, 3);
  for (char& c : image) c = coin(random) == 0 ? 0 : kChoices[pick(random)];
  return image;
}

// Every text field back, byte for byte, from its cell with one leading '
// dropped and each \xHH turned back into its byte.
TEST(InspectTest, CsvReadsBackToTheBytesOfEveryField) {
  std::mt19937 random(20241222);
  std::string data;
  for (int b = 0; b < 40; ++b) {
    std::string image = randomBucket(random);
    if (b % 4 == 0) image = cleanBucket();
    data += image;
  }
  Tree const tree(data);
  RunResult const r = tree.run({"--csv"});
  std::vector<Row> const rows = parseCsv(r.out);
  ASSERT_EQ(rows.size(), 1u + 120u);
  EXPECT_EQ(rows[0], kHeader);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    Row const& row = rows[i];
    ASSERT_EQ(row.size(), 10u);
    std::size_t const b = (i - 1) / 3;
    std::size_t const s = (i - 1) % 3;
    std::string const image = data.substr(b * 268, 268);
    std::size_t const at = 4 + 88 * s;
    EXPECT_EQ(row[0], std::to_string(b + 1));
    EXPECT_EQ(row[1], std::to_string(s + 1));
    EXPECT_EQ(row[2], std::to_string(b * 268 + at));
    EXPECT_EQ(row[3], std::to_string(word(image, at)));
    EXPECT_EQ(unescaped(unguarded(row[4])), text(image, at + 8, 8));
    EXPECT_EQ(unescaped(unguarded(row[5])), text(image, at + 16, 33));
    EXPECT_EQ(unescaped(unguarded(row[6])), text(image, at + 49, 33));
    EXPECT_EQ(row[7], std::to_string(word(image, at + 84)));
  }
}

// Under a UTF-8 locale a CSV cell holds the field's characters, converted
// from the data file's Windows-1252, never \x escapes of that character
// set; the invisible characters are the cell's own, and a control, DEL and
// the backslash stay escaped. Under C the cells are as before.
TEST(InspectTest, CsvCellsHoldTheCharactersOfTheFields) {
  if (!localeAvailable("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale here";
  ModelRecord record;
  record.matricula = "2024001";
  record.nome = "Jo\xe3o Gon\xe7" "alves";
  record.endereco = "Rua \xe2\x80\x8b\\ \x7f\x01";  // UTF-8 as it is
  record.periodo = 1;
  Tree const tree(modelData({record}));
  std::string const shown_nome = "Jo\xc3\xa3o Gon\xc3\xa7" "alves";
  std::string const shown_endereco = "Rua \xe2\x80\x8b\\x5c \\x7f\\x01";
  std::string const bytes_nome = "Jo\\xe3o Gon\\xe7" "alves";
  std::string const bytes_endereco = "Rua \\xe2\\x80\\x8b\\x5c \\x7f\\x01";
  struct Case {
    char const* locale;
    char const* encoding;  // --encoding's name, if any
    std::string nome;
    std::string endereco;
  } const cases[] = {
      {"C.UTF-8", nullptr, shown_nome, shown_endereco},
      {"C", nullptr, bytes_nome, bytes_endereco},
      // Every name but bytes shows by the locale, as auto does.
      {"C.UTF-8", "auto", shown_nome, shown_endereco},
      {"C.UTF-8", "windows-1252", shown_nome, shown_endereco},
      {"C.UTF-8", "Latin1", shown_nome, shown_endereco},
      {"C", "utf-8", bytes_nome, bytes_endereco},
      {"C.UTF-8", "bytes", bytes_nome, bytes_endereco},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " +
                 (c.encoding != nullptr ? c.encoding : "-"));
    std::vector<std::string> args = {"--csv", "../AcessoDireto.dsk"};
    if (c.encoding != nullptr) {
      args.insert(args.begin(), {"--encoding", c.encoding});
    }
    RunResult const r = tree.run(args, "", c.locale);
    std::vector<Row> const rows = parseCsv(r.out);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1][5], c.nome);
    EXPECT_EQ(rows[1][6], c.endereco);
  }
}

// ---- the command line and the run's failures ----

std::string usage(std::string const& problem) {
  // What standard error holds after a usage error: the problem, then the hint to the help.
  return "acesso-inspect: " + problem +
         "\nTry 'acesso-inspect --help' for more information.\n";
}

TEST(InspectTest, CommandLineGivesStatusAndStreams) {
  Tree const tree(sampleData() + "xyz");
  std::string const file = std::string("acesso-inspect: ") + kDefault + ": ";
  std::string const tail = file + "3 bytes past the last whole bucket\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    bool out;  // anything on standard output
    std::string err;
  } const cases[] = {
      {{"--version"}, 0, true, ""},
      {{"--help"}, 0, true, ""},
      {{"-h"}, 0, true, ""},
      {{"--frobnicate"}, 2, false, usage("unknown option '--frobnicate'")},
      {{kDefault, "other.dsk"},
       2,
       false,
       usage("unexpected argument 'other.dsk'")},
      {{"--bucket"},
       2,
       false,
       usage("option '--bucket' needs a bucket number")},
      {{"--encoding", "ebcdic"},
       2,
       false,
       usage("option '--encoding' takes auto, utf-8, windows-1252 "
             "(latin1, iso-8859-1) or bytes, not 'ebcdic'")},
      {{"--bucket", "x"},
       2,
       false,
       usage("option '--bucket' needs a whole number, not 'x'")},
      {{"--bucket", "1.5"},
       2,
       false,
       usage("option '--bucket' needs a whole number, not '1.5'")},
      {{"--bucket", "0x1"},
       2,
       false,
       usage("option '--bucket' needs a whole number, not '0x1'")},
      {{"--bucket", "0"},
       2,
       false,
       usage("option '--bucket': bucket numbers start at 1")},
      {{"--bucket=-3"},
       2,
       false,
       usage("option '--bucket': bucket numbers start at 1")},
      {{"--bucket", "9223372036854775808"},
       2,
       false,
       usage("option '--bucket': '9223372036854775808' is too large")},
      {{"--bucket", "1", "--bucket", "2"},
       2,
       false,
       usage("option '--bucket' given more than once")},
      {{"--csv", "--csv"},
       2,
       false,
       usage("option '--csv' given more than once")},
      {{"--bucket", "\x1b[2J"},
       2,
       false,
       usage("option '--bucket' needs a whole number, not '\\x1b[2J'")},
      {{"--bucket", "6"},
       1,
       false,
       file + "no bucket 6: the file holds 5 whole buckets\n" + tail},
      {{"--bucket", "9223372036854775807"},
       1,
       false,
       file +
           "no bucket 9223372036854775807: the file holds 5 whole buckets\n" +
           tail},
      {{"--bucket", "005"}, 1, true, tail},
      {{"--csv=yes"}, 2, false, usage("option '--csv' takes no value")},
      {{"--csv=true"}, 2, false, usage("option '--csv' takes no value")},
      {{"--faults="}, 2, false, usage("option '--faults' takes no value")},
      {{"--help=true"}, 2, false, usage("option '--help' takes no value")},
      {{"-h=true"}, 2, false, usage("option '-h' takes no value")},
      {{"--version="}, 2, false, usage("option '--version' takes no value")},
      {{"--bucket=", "2"},
       2,
       false,
       usage("option '--bucket' needs a bucket number")},
      {{"--faults", "--faults"},
       2,
       false,
       usage("option '--faults' given more than once")},
      {{"--faults", "--bucket", "1"},
       2,
       false,
       usage("option '--faults' cannot be given with '--bucket'")},
      {{"--faults"}, 1, true, tail},
      {{"--map"}, 1, true, tail},
      {{"--map", "--map"},
       2,
       false,
       usage("option '--map' given more than once")},
      {{"--map=yes"}, 2, false, usage("option '--map' takes no value")},
      {{"--csv", "--map"},
       2,
       false,
       usage("option '--csv' cannot be given with '--map'")},
      {{"--map", "--faults"},
       2,
       false,
       usage("option '--faults' cannot be given with '--map'")},
      {{"--map", "--bucket", "6"},
       1,
       false,
       file + "no bucket 6: the file holds 5 whole buckets\n" + tail},
      {{"--help", "--frobnicate"},
       2,
       false,
       usage("unknown option '--frobnicate'")},
      {{"--", "--csv"},
       1,
       false,
       std::string("acesso-inspect: --csv: ") + kMissingReason + "\n"},
      {{"missing.dsk"},
       1,
       false,
       std::string("acesso-inspect: missing.dsk: ") + kMissingReason + "\n"},
      {{"--bucket", "1", "missing.dsk"},
       1,
       false,
       std::string("acesso-inspect: missing.dsk: ") + kMissingReason + "\n"},
  };
  for (Case const& c : cases) {
    std::string what;
    for (std::string const& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    RunResult const r = tree.run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(!r.out.empty(), c.out) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(InspectTest, HelpAndVersionGoToStandardOutput) {
  Tree const tree;
  for (char const* help : {"--help", "-h"}) {
    RunResult const r = tree.run({help, "--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, inspectHelpText());
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(tree.run({"--version"}).out,
            "acesso-inspect 1.3.0\n"
            "Copyright (c) 2026 The acesso-direto authors\n"
            "License MIT <https://opensource.org/licenses/MIT>.\n");
}

// docs/acesso-inspect.md shows the help text as the program prints it,
// indented by four spaces.
TEST(InspectTest, DocsShowTheHelpTextAsPrinted) {
  std::string indented;
  std::string const help = inspectHelpText();
  std::size_t start = 0;
  // Takes the lines one by one up to each line end; text after the last one would not be looked
  // at. An empty line gets no indent, so the docs must hold it without trailing spaces.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string const line = help.substr(start, end - start);
    indented += line.empty() ? "\n" : "    " + line + "\n";
  }
  EXPECT_NE(readFile(kSource / "docs/acesso-inspect.md").find(indented),
            std::string::npos)
      << indented;
}

TEST(InspectTest, EmptyFileHasNoBuckets) {
  // A file of no bytes is not a missing file: it is read, holds zero buckets and has no tail, so
  // the run succeeds.
  Tree const tree("");
  RunResult const r = tree.run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nbuckets: 0\nslots: 0 "), std::string::npos);
  // The first 72 bytes of the golden CSV are its heading, 71 characters and the line end, so the
  // output is the heading alone.
  EXPECT_EQ(
      tree.run({"--csv"}).out,
      readFile(kSource / "tests/golden/sample.inspect.csv").substr(0, 72));
}

TEST(InspectTest, FailedOutputEndsWithStatusOne) {
  Tree const tree(sampleData());
  RunOptions closed;
  closed.program = ACESSO_INSPECT_PROGRAM;
  closed.close_stdout = true;
  RunResult const r = runProgram(tree.root / "work", closed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("acesso-inspect: standard output: ", 0), 0u) << r.err;
#ifndef _WIN32
  // Text of several output blocks, the last slot damaged and a tail: the
  // failed output is still the one line.
  std::string big;
  for (int b = 0; b < 20000; ++b) big += cleanBucket();
  big[big.size() - 88] = '\x09';
  Tree const large(big + "tail");
  RunOptions full = closed;
  full.close_stdout = false;
  full.stdout_path = "/dev/full";
  if (fs::exists(full.stdout_path)) {
    RunResult const l = runProgram(large.root / "work", full);
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err,
              "acesso-inspect: standard output: No space left on device\n");
  }

  // A file-size limit on standard output, SIGXFSZ at its default action as a
  // shell leaves it: a failed write, not a signal.
  RunOptions limited = closed;
  limited.close_stdout = false;
  limited.file_size_limit = 1000;
  limited.file_size_signal = true;
  RunResult const f = runProgram(large.root / "work", limited);
  EXPECT_EQ(f.signal, 0);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out.size(), 1000u);
  EXPECT_EQ(f.err, "acesso-inspect: standard output: File too large\n");
#endif
}

#ifndef _WIN32
// A reader of the output that goes away, as head does, ends the inspection
// as it ends a filter: by SIGPIPE and without a message, whether the file is
// clean or damaged, and whether the reader goes before the first line or
// after it.
TEST(InspectTest, ReaderThatGoesAwayEndsTheRunAsAFilterEnds) {
  std::string big;
  for (int b = 0; b < 20000; ++b) big += cleanBucket();
  std::string damaged = big;
  damaged[damaged.size() - 88] = '\x09';
  struct Case {
    char const* what;
    std::string data;
    std::vector<std::string> args;
    char const* until;  // the reader goes once it has read this; at once if ""
  } const cases[] = {
      {"gone before the first line", big, {}, ""},
      {"gone after the first line", big, {}, "\n"},
      {"a damaged file, gone after the first line", damaged + "tail", {}, "\n"},
      {"CSV, gone after the first line", big, {"--csv"}, "\n"},
      {"the map, gone after the first line", big, {"--map"}, "\n"},
      {"the help text, gone at once", "", {"--help"}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Tree const tree(c.data);
    RunOptions options;
    options.program = ACESSO_INSPECT_PROGRAM;
    options.args = c.args;
    RunResult r;
    if (std::string(c.until).empty()) {
      options.stdout_unread_pipe = true;
      r = runProgram(tree.root / "work", options);
    } else {
      r = runIntoReaderThatLeaves(tree.root / "work", options, c.until);
    }
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(withoutWrapperLines(r.err), "");
  }
}
#endif  // !_WIN32

}  // namespace

}  // namespace acesso
