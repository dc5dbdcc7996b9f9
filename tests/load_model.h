// SPDX-License-Identifier: MIT
// The model of the load, written straight from the files' description and
// sharing no code with the program: the records of a student file, their
// echo, the data file that holds them and the warnings about the lines with
// a fault and the lines after the records. The model test and the load's test
// check the program against it.
#ifndef ACESSO_TESTS_LOAD_MODEL_H_
#define ACESSO_TESTS_LOAD_MODEL_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "line_model.h"

namespace acesso {

struct ModelRecord {
  std::string matricula, nome, endereco;  // without padding
  int periodo = 0;
};

// The next character of UTF-8 text at text[*at], *at moved past it; -1
// when the bytes there are no valid UTF-8 (an overlong form, a surrogate,
// past U+10FFFF, a missing continuation).
inline long modelUtf8(std::string const& text, std::size_t* at) {
  unsigned char const lead = static_cast<unsigned char>(text[*at]);
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  if (lead >= 0x80 && lead < 0xc0) return -1;
  if (*at + n > text.size()) return -1;
  long code = n == 1 ? lead : lead & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char const c = static_cast<unsigned char>(text[*at + k]);
    if (c < 0x80 || c >= 0xc0) return -1;
    code = code * 64 + (c & 0x3f);
  }
  long const least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) {
    return -1;
  }
  *at += n;
  return code;
}

// The Windows-1252 byte of a character, or -1: Latin-1, but for the row
// 0x80-0x9F, whose characters are these (0x81, 0x8D, 0x8F, 0x90 and 0x9D
// as the C1 controls of the same value).
inline int modelWindows1252(long code) {
  static long const row[32] = {
      0x20ac, 0x81,   0x201a, 0x192,  0x201e, 0x2026, 0x2020, 0x2021,
      0x2c6,  0x2030, 0x160,  0x2039, 0x152,  0x8d,   0x17d,  0x8f,
      0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
      0x2dc,  0x2122, 0x161,  0x203a, 0x153,  0x9d,   0x17e,  0x178};
  for (int i = 0; i < 32; ++i) {
    if (row[i] == code) return 0x80 + i;
  }
  return code < 0x80 || (code >= 0xa0 && code < 0x100) ? static_cast<int>(code)
                                                       : -1;
}

inline bool modelDigit(char c) { return c >= '0' && c <= '9'; }

// The columns of a line as the data file stores them (the auto reading): a
// line whose first 72 bytes are ASCII, or that is no valid UTF-8 in its
// first 72 characters, by bytes; a UTF-8 line by characters, each as its
// Windows-1252 byte or '?', unless its bytes put a digit in column 71 and
// its characters do not (padded by bytes): then by bytes. unheld is the
// first character stored as '?', more how many followed it; cut the first
// field whose end cuts a character of a UTF-8 line read by bytes.
struct ModelColumns {
  std::string columns;
  long unheld = 0;
  std::size_t more = 0;
  int cut = -1;
};
inline ModelColumns modelColumns(std::string const& line) {
  ModelColumns m;
  std::string const bytes = line.substr(0, 72);
  m.columns = bytes;
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return m;
  std::vector<long> chars;
  for (std::size_t at = 0; at < line.size() && chars.size() < 72;) {
    long const code = modelUtf8(line, &at);
    if (code < 0) return m;
    chars.push_back(code);
  }
  bool const char_digit = chars.size() > 71 && chars[71] >= '0' &&
                          chars[71] <= '9';
  if (bytes.size() == 72 && modelDigit(bytes[71]) && !char_digit) {
    std::size_t const ends[] = {7, 39, 71};
    for (int f = 0; f < 3 && m.cut < 0; ++f) {
      if (ends[f] < bytes.size() &&
          (static_cast<unsigned char>(bytes[ends[f]]) & 0xc0) == 0x80) {
        m.cut = f;
      }
    }
    return m;
  }
  m.columns.clear();
  for (long const code : chars) {
    int const byte = modelWindows1252(code);
    m.columns += byte >= 0 ? static_cast<char>(byte) : '?';
    if (byte >= 0) continue;
    if (m.unheld == 0) {
      m.unheld = code;
    } else {
      ++m.more;
    }
  }
  return m;
}

// The records of a student file: a line ends at LF or at the end of the file,
// a CR just before that end is dropped, a NUL ends the line, and the first
// empty line ends the records. Columns 0-6, 7-38, 39-70 and 71, of the
// line's columns as stored (modelColumns).
inline std::vector<ModelRecord> modelRecords(std::string const& file) {
  std::vector<ModelRecord> records;
  std::size_t start = 0;
  while (start < file.size()) {
    std::string const line = modelColumns(std::string(modelLine(file, &start)))
                                 .columns;
    if (line.empty()) break;
    auto column = [&line](std::size_t from, std::size_t width) {
      return from < line.size() ? line.substr(from, width) : std::string();
    };
    ModelRecord r;
    r.matricula = column(0, 7);
    r.nome = column(7, 32);
    r.endereco = column(39, 32);
    std::string const digit = column(71, 1);
    r.periodo = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9'
                    ? digit[0] - '0'
                    : 0;
    records.push_back(r);
  }
  return records;
}

inline std::string modelText(ModelRecord const& r) {
  if (r.matricula == "ZZZZZZZ") return "";
  return r.matricula + " " + r.nome + " " + r.endereco + " " +
         std::to_string(r.periodo);
}

// 88 bytes: state, zero header word, the fields NUL-filled, zero alignment,
// periodo little-endian. An empty slot holds state 0 and "ZZZZZZZ".
inline std::string modelSlot(ModelRecord const* r) {
  std::string slot(88, '\0');
  ModelRecord const empty{"ZZZZZZZ", "", "", 0};
  ModelRecord const& x = r != nullptr ? *r : empty;
  slot[0] = static_cast<char>(r != nullptr ? 1 : 0);
  slot.replace(8, x.matricula.size(), x.matricula);
  slot.replace(16, x.nome.size(), x.nome);
  slot.replace(49, x.endereco.size(), x.endereco);
  slot[84] = static_cast<char>(x.periodo);
  return slot;
}

inline std::string modelData(std::vector<ModelRecord> const& records) {
  std::string data;
  for (std::size_t first = 0; first < records.size(); first += 3) {
    data += std::string(4, '\0');
    for (std::size_t i = first; i < first + 3; ++i) {
      data += modelSlot(i < records.size() ? &records[i] : nullptr);
    }
  }
  return data;
}

// The warning about a record line with a fault, when it has one, of its
// columns as stored (modelColumns): headings (the file's first line, first,
// with no digit in columns 0-6 nor in the period's place), a tab in them,
// a byte other than a digit in column 71 (shown as \xHH unless it is
// printable ASCII), a line of 71 that ends in a digit, a shorter one, a
// character stored as '?', a field that cuts a character; name names the
// file in the heading's advice.
inline std::string modelFault(std::string const& full_line, bool first = false,
                              std::string const& name = "") {
  ModelColumns const m = modelColumns(full_line);
  std::string const& line = m.columns;
  std::vector<std::string> parts;
  bool const in_address = line.size() == 71 && modelDigit(line[70]);
  bool heading = false;
  if (first && !line.empty()) {
    bool digit = in_address || (line.size() >= 72 && modelDigit(line[71]));
    for (std::size_t i = 0; i < 7 && i < line.size(); ++i) {
      digit = digit || modelDigit(line[i]);
    }
    heading = !digit;
  }
  if (heading) {
    parts.push_back("this line looks like column headings, not a record: it "
                    "loads as one; to leave it out, run 'tail -n +2 " +
                    name + " | acesso-direto --students -'");
  }
  std::size_t const tab = line.find('\t');
  if (tab != std::string::npos) {
    parts.push_back("a tab in column " + std::to_string(tab) +
                    ": the fields are fixed columns of characters, not "
                    "separated by tabs");
  }
  if (line.size() >= 72 && !modelDigit(line[71]) && !heading) {
    unsigned char const c = static_cast<unsigned char>(line[71]);
    std::string shown(1, line[71]);
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char const* const hex = "0123456789abcdef";
      shown = std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    parts.push_back("the period column (71) holds '" + shown +
                    "', not a digit: the period loads as 0");
  }
  if (in_address) {
    parts.push_back("the period is the 72nd character; this line ends with "
                    "the digit in the address's last column: the period "
                    "loads as 0");
  }
  if (!line.empty() && line.size() < 71) {
    std::string const n = std::to_string(line.size());
    parts.push_back("only " + n +
                    (line.size() == 1 ? " character" : " characters") +
                    ": the fields from column " + n + " on load empty");
  }
  if (m.unheld != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", m.unheld);
    parts.push_back(
        m.more == 0
            ? std::string("the character ") + code +
                  " has no place in the data file's Windows-1252 text: it "
                  "is stored as '?'"
            : std::string("the character ") + code + " and " +
                  std::to_string(m.more) +
                  " more have no place in the data file's Windows-1252 "
                  "text: each is stored as '?'");
  }
  char const* const cuts[] = {"the registration number", "the name",
                              "the address"};
  char const* const rests[] = {"begin the name", "begin the address",
                               "are in the period column"};
  if (m.cut >= 0) {
    parts.push_back(std::string(cuts[m.cut]) +
                    " ends in the middle of a UTF-8 character, whose other "
                    "bytes " + rests[m.cut]);
  }
  std::string text;
  for (std::string const& part : parts) {
    text += (text.empty() ? "" : "; ") + part;
  }
  return text;
}

// The warnings about the student file, name as messages show it: one for
// each of the first ten record lines with a fault, one that counts the
// others, and one about the lines after the empty line that ends the
// records, when non-empty ones follow it.
inline std::string modelStudentWarnings(std::string const& file,
                                        std::string const& name) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) lines.emplace_back(modelLine(file, &start));
  std::size_t empty = 0;
  while (empty < lines.size() && !lines[empty].empty()) ++empty;
  std::string warnings;
  std::size_t faults = 0;
  std::size_t last_named = 0;
  for (std::size_t i = 0; i < empty; ++i) {
    std::string const fault = modelFault(lines[i], i == 0, name);
    if (fault.empty()) continue;
    if (++faults <= 10) {
      warnings += "acesso-direto: " + name + ":" + std::to_string(i + 1) +
                  ": " + fault + "\n";
      last_named = i + 1;
    }
  }
  if (faults > 10) {
    std::size_t const more = faults - 10;
    warnings += "acesso-direto: " + name + ": " + std::to_string(more) +
                (more == 1 ? " more line" : " more lines") + " after line " +
                std::to_string(last_named) +
                (more == 1 ? " has a fault of its columns or its text\n"
                           : " have faults of their columns or their text\n");
  }
  std::size_t rest = 0;
  for (std::size_t i = empty + 1; i < lines.size(); ++i) {
    rest += !lines[i].empty();
  }
  if (rest == 0) return warnings;
  return warnings + "acesso-direto: " + name + ":" + std::to_string(empty + 1) +
         ": the records end at this empty line; " + std::to_string(rest) +
         (rest == 1 ? " line after it is not loaded\n"
                    : " lines after it are not loaded\n");
}

}  // namespace acesso

#endif  // ACESSO_TESTS_LOAD_MODEL_H_
