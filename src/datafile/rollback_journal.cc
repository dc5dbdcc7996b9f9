// SPDX-License-Identifier: MIT
#include "datafile/rollback_journal.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "format/coding.h"
#include "format/crc32.h"
#include "i18n/translate.h"

namespace acesso {

namespace {

constexpr char kMagic[8] = {'A', 'C', 'D', 'J', 'R', 'N', 'L', '\0'};

// The largest journal written or read.
constexpr std::uint64_t kLargestJournal =
    kJournalHeaderSize + kMostJournalImages * kJournalEntrySize + 4;

void encodeFixed64(unsigned char* dst, std::uint64_t value) {
  encodeFixed32(dst, static_cast<std::uint32_t>(value));
  encodeFixed32(dst + 4, static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t decodeFixed64(unsigned char const* src) {
  return decodeFixed32(src) | (std::uint64_t{decodeFixed32(src + 4)} << 32);
}

// Writes the originals back, cuts the file to its original size and syncs
// it: the change undone.
Status rollBack(LockedFile& file, JournalContents const& journal) {
  for (BucketImage const& original : journal.originals) {
    Status const wrote = file.writeAt(offsetBucket(original.number),
                                      original.image, TAMANHO_BUCKET);
    if (!wrote.ok()) return wrote;
  }
  if (Status const cut = file.truncate(journal.original_size); !cut.ok()) {
    return cut;
  }
  return file.sync();
}

// Removes the journal and syncs its directory, so that it stays removed.
Status removeJournal(FileUpdates& updates, std::string const& journal_path) {
  Status const removed = updates.remove(journal_path.c_str());
  if (!removed.ok() && removed.code() != ENOENT) return removed;
  return updates.syncDirectoryOf(journal_path.c_str());
}

// The journal of the buckets that changes rewrite, as they are now.
Status readOriginals(LockedFile& file, std::uint64_t size,
                     std::vector<BucketImage> const& changes,
                     JournalContents* journal) {
  journal->file = file.identity();
  journal->original_size = size;
  std::uint64_t const buckets = size / TAMANHO_BUCKET;
  for (BucketImage const& change : changes) {
    if (change.number < 1 ||
        static_cast<std::uint64_t>(change.number) > buckets) {
      continue;
    }
    BucketImage original;
    original.number = change.number;
    std::size_t got = 0;
    Status const read = file.readAt(offsetBucket(change.number), original.image,
                                    TAMANHO_BUCKET, &got);
    if (!read.ok()) return read;
    if (got != TAMANHO_BUCKET) return Status::Error(EIO, file.name());
    journal->originals.push_back(original);
  }
  return Status();
}

// Writes the journal whole and durable, its directory entry included; on
// failure nothing of it is left that a later run would take as whole.
Status writeJournal(FileUpdates& updates, LockedFile& file,
                    std::string const& journal_path,
                    JournalContents const& journal) {
  std::string const bytes = encodeJournal(journal);
  std::unique_ptr<JournalFile> out;
  Status status = updates.createBeside(journal_path.c_str(), file, &out);
  // What stands at the name is no journal that this run may take (those
  // are gone by now): another user's file, a link, a FIFO, a directory. It
  // is left as it is, unread and unwritten, and so is the data file.
  if (status.code() == EEXIST) {
    return Status::Error(EEXIST, journal_path,
                         tr("a file that this run may not take as the data "
                            "file's journal stands at its journal's name, so "
                            "nothing is changed"));
  }
  if (!status.ok()) return status;
  status = out->write(bytes.data(), bytes.size());
  if (status.ok()) status = out->sync();
  if (status.ok()) status = out->close();
  if (status.ok()) status = updates.syncDirectoryOf(journal_path.c_str());
  if (!status.ok()) {
    out.reset();
    (void)updates.remove(journal_path.c_str());
  }
  return status;
}

// Writes the new images and syncs the file.
Status writeImages(LockedFile& file, std::vector<BucketImage> const& changes) {
  for (BucketImage const& change : changes) {
    Status const wrote =
        file.writeAt(offsetBucket(change.number), change.image, TAMANHO_BUCKET);
    if (!wrote.ok()) return wrote;
  }
  return file.sync();
}

}  // namespace

std::string journalPathOf(std::string const& data_path) {
  return data_path + "-journal";
}

std::string encodeJournal(JournalContents const& contents) {
  std::size_t const n = contents.originals.size();
  std::string bytes(kJournalHeaderSize + n * kJournalEntrySize + 4, '\0');
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  std::memcpy(p, kMagic, sizeof kMagic);
  encodeFixed32(p + 8, kJournalVersion);
  encodeFixed32(p + 12, static_cast<std::uint32_t>(n));
  encodeFixed64(p + 16, contents.file.device);
  encodeFixed64(p + 24, contents.file.node);
  encodeFixed64(p + 32, contents.original_size);
  unsigned char* entry = p + kJournalHeaderSize;
  for (BucketImage const& original : contents.originals) {
    encodeFixed64(entry, static_cast<std::uint64_t>(original.number));
    std::memcpy(entry + 8, original.image, TAMANHO_BUCKET);
    entry += kJournalEntrySize;
  }
  encodeFixed32(entry, crc32(0, p, bytes.size() - 4));
  return bytes;
}

bool decodeJournal(std::string_view bytes, JournalContents* contents) {
  auto const* p = reinterpret_cast<unsigned char const*>(bytes.data());
  if (bytes.size() < kJournalHeaderSize + 4 ||
      std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
      decodeFixed32(p + 8) != kJournalVersion) {
    return false;
  }
  std::uint64_t const n = decodeFixed32(p + 12);
  if (bytes.size() != kJournalHeaderSize + n * kJournalEntrySize + 4 ||
      decodeFixed32(p + bytes.size() - 4) != crc32(0, p, bytes.size() - 4)) {
    return false;
  }
  contents->file.known = true;
  contents->file.device = decodeFixed64(p + 16);
  contents->file.node = decodeFixed64(p + 24);
  contents->original_size = decodeFixed64(p + 32);
  contents->originals.assign(static_cast<std::size_t>(n), BucketImage());
  unsigned char const* entry = p + kJournalHeaderSize;
  for (BucketImage& original : contents->originals) {
    std::uint64_t const number = decodeFixed64(entry);
    if (number < 1 || number > contents->original_size / TAMANHO_BUCKET) {
      return false;
    }
    original.number = static_cast<std::int64_t>(number);
    std::memcpy(original.image, entry + 8, TAMANHO_BUCKET);
    entry += kJournalEntrySize;
  }
  return true;
}

Status writeChange(FileUpdates& updates, LockedFile& file,
                   std::string const& journal_path,
                   std::vector<BucketImage> const& changes) {
  std::uint64_t size = 0;
  if (Status const sized = file.size(&size); !sized.ok()) return sized;
  // A journal that a reader would not take whole is never written.
  if (changes.size() >
      (kLargestJournal - kJournalHeaderSize) / kJournalEntrySize) {
    return Status::Error(EFBIG, journal_path);
  }
  JournalContents journal;
  if (Status const read = readOriginals(file, size, changes, &journal);
      !read.ok()) {
    return read;
  }
  if (Status const kept = writeJournal(updates, file, journal_path, journal);
      !kept.ok()) {
    return kept;
  }
  Status status = writeImages(file, changes);
  // The journal's removal is the change's commit: once it is gone, no run
  // undoes the change.
  if (status.ok()) status = updates.remove(journal_path.c_str());
  if (!status.ok()) {
    // Undone now where it can be, and the journal then removed; otherwise
    // the journal stays, and the next run that opens the file undoes it.
    if (rollBack(file, journal).ok())
      (void)removeJournal(updates, journal_path);
    return status;
  }
  return updates.syncDirectoryOf(journal_path.c_str());
}

Status readJournal(FileSystem& file_system, std::string const& journal_path,
                   bool* present, bool* whole, JournalContents* contents) {
  *present = false;
  *whole = false;
  if (!file_system.identify(journal_path.c_str()).known) return Status();
  std::unique_ptr<ReadableFile> in;
  Status status =
      file_system.openToRead(journal_path.c_str(), journal_path, &in);
  if (status.code() == ENOENT) return Status();
  if (!status.ok()) return status;
  *present = true;
  std::uint64_t size = 0;
  if (status = in->size(&size); !status.ok()) return status;
  // A larger file at its name is none of this program's journals.
  if (size > kLargestJournal) return Status();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (status = in->readAt(0, bytes.data(), bytes.size(), &got); !status.ok()) {
    return status;
  }
  bytes.resize(got);
  *whole = decodeJournal(bytes, contents);
  return Status();
}

Status recoverJournal(FileUpdates& updates, FileSystem& file_system,
                      LockedFile& file, std::string const& journal_path,
                      JournalFound* found) {
  *found = JournalFound::kNone;
  if (!file_system.identify(journal_path.c_str()).known) return Status();
  if (!updates.trustedBeside(journal_path.c_str(), file)) {
    *found = JournalFound::kUntrusted;
    return Status();
  }
  bool present = false;
  bool whole = false;
  JournalContents journal;
  Status status =
      readJournal(file_system, journal_path, &present, &whole, &journal);
  if (!status.ok() || !present) return status;
  if (!whole) {
    *found = JournalFound::kIncomplete;
  } else if (!journal.file.sameAs(file.identity())) {
    *found = JournalFound::kStale;
  } else {
    *found = JournalFound::kRolledBack;
    if (status = rollBack(file, journal); !status.ok()) return status;
  }
  return removeJournal(updates, journal_path);
}

}  // namespace acesso
