// SPDX-License-Identifier: MIT
// The rollback journal of a change made in place: the original images of
// the buckets that a change rewrites and the data file's original size,
// kept beside the data file while the change is written, so that a change
// cut short anywhere is undone by the next run that opens the file. Its
// format, its encoding and the change written through it, all or nothing.
#ifndef ACESSO_DATAFILE_ROLLBACK_JOURNAL_H_
#define ACESSO_DATAFILE_ROLLBACK_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/bucket_format.h"
#include "port/file_system.h"
#include "port/file_update.h"
#include "util/status.h"

namespace acesso {

// Layout of a journal, every word little-endian:
//
//   offset  size  content
//        0     8  magic "ACDJRNL\0"
//        8     4  version, 1
//       12     4  count of images, n
//       16     8  the data file's device (or volume)
//       24     8  the data file's inode (or file index)
//       32     8  the data file's size before the change
//       40   n*276  n entries: the bucket's number (8), its image (268)
//   40+n*276    4  CRC-32 of every byte before it
constexpr std::size_t kJournalHeaderSize = 40;
constexpr std::size_t kJournalEntrySize = 8 + TAMANHO_BUCKET;
constexpr std::uint32_t kJournalVersion = 1;
// The most bucket images that one journal holds, since a journal is read
// whole: about 27 MB. One call of acesso-edit changes no more buckets (its
// add takes at most as many records).
constexpr std::size_t kMostJournalImages = 100000;

// One bucket's image and its number (from 1).
struct BucketImage {
  std::int64_t number = 0;
  unsigned char image[TAMANHO_BUCKET] = {};
};

// What a journal holds.
struct JournalContents {
  FileIdentity file;
  std::uint64_t original_size = 0;
  std::vector<BucketImage> originals;
};

// The journal's name for the data file at data_path: beside it, in the
// same directory.
std::string journalPathOf(std::string const& data_path);

// The journal's bytes for contents.
std::string encodeJournal(JournalContents const& contents);

// Decodes bytes into *contents; false unless they are a whole journal (its
// magic, version, length and checksum all right).
bool decodeJournal(std::string_view bytes, JournalContents* contents);

// Writes the images of changes (each at its bucket number; a number past
// the file's end grows it, the buckets between them being in changes too)
// into file, which the caller holds exclusively and which ends at a whole
// bucket. All or nothing: the journal at journal_path is written and
// synced, with its directory, before the file is touched, and removed once
// the file is synced; a failure before that undoes what was written, and
// where even that fails the journal stays for the next run to undo it.
Status writeChange(FileUpdates& updates, LockedFile& file,
                   std::string const& journal_path,
                   std::vector<BucketImage> const& changes);

// Reads the journal at journal_path through file_system: *present false
// when there is none; otherwise *whole tells whether it decoded whole into
// *contents.
Status readJournal(FileSystem& file_system, std::string const& journal_path,
                   bool* present, bool* whole, JournalContents* contents);

// What recoverJournal found beside the file.
enum class JournalFound {
  kNone,        // no journal
  kRolledBack,  // a change cut short, undone
  kStale,       // the journal of a file since replaced, removed
  kIncomplete,  // a journal never finished, so the file untouched: removed
  kUntrusted,   // a file of another user at the journal's name, left alone
};

// Looks for the journal at journal_path and deals with it: the journal of
// this file (its identity) is rolled back into file, which must be held
// exclusively and open for writing, and removed; one of another file, or
// one cut short, is removed. file_system reads the journal.
Status recoverJournal(FileUpdates& updates, FileSystem& file_system,
                      LockedFile& file, std::string const& journal_path,
                      JournalFound* found);

}  // namespace acesso

#endif  // ACESSO_DATAFILE_ROLLBACK_JOURNAL_H_
