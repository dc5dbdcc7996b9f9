// SPDX-License-Identifier: MIT
#include "edit/edit_run.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/bucket_file.h"
#include "datafile/data_file_lock.h"
#include "datafile/rollback_journal.h"
#include "edit/given_records.h"
#include "edit/matricula_search.h"
#include "edit/slot_scan.h"
#include "format/bucket.h"
#include "format/bucket_format.h"
#include "i18n/translate.h"
#include "io/replacement_rules.h"
#include "listing/listing_pipeline.h"
#include "port/memory.h"

namespace acesso {

namespace {

using Command = EditOptions::Command;

std::string quotedNumber(std::string const& matricula) {
  return "'" + matricula + "'";
}

// The matricula stored in a slot.
std::string storedMatricula(SlotView slot) {
  StoredField const field = slot.matricula();
  return std::string(field.bytes, field.length);
}

bool occupied(SlotView slot) { return slot.status() == SLOT_OCUPADO; }

// What one run of a command works on.
struct EditRun {
  Console& console;
  EditOptions const& options;
  FileSystem& file_system;
  FileUpdates& updates;
  DataFileLock lock;
  std::uint64_t size = 0;

  char const* data() const { return options.data.c_str(); }

  // Prints the heading and the record line of slot index of bucket, as the
  // listing prints them.
  void print(std::int64_t bucket, int index, SlotView slot) {
    char text[kListedRecordSize];
    std::size_t const n = writeListedRecord(
        text, static_cast<std::int32_t>(bucket), index + 1, slot,
        console.outputIsTerminal(), console.showsUtf8());
    console.out().append(text, n);
  }

  void refuseAt(std::int64_t bucket, std::int64_t slot, char const* reason) {
    console.report(
        options.data,
        fill(tr("Bucket %1$s Slot %2$s: %3$s"),
                   {std::to_string(bucket), std::to_string(slot), tr(reason)}));
  }
};

// A data file that another user may have put in a sticky directory for
// this run to write into is refused as the load refuses it, and so is one
// that the process may not write, before anything is locked or read.
bool checkMayChange(EditRun& run) {
  ReplaceTarget const target = findReplaceTarget(run.file_system, run.data());
  if (target.kind != ReplaceTarget::kRegular) return true;
  Status status = checkNotPlanted(run.file_system, target);
  if (status.ok()) status = checkWritable(run.file_system, target);
  if (status.ok()) return true;
  run.console.report(status);
  return false;
}

// Opens and locks the data file: exclusively for a change. False after
// saying why not.
bool openData(EditRun& run, LockMode mode) {
  if (mode == LockMode::kChange && !checkMayChange(run)) return false;
  Status status = run.lock.acquire(run.data(), run.options.data, mode);
  if (status.ok()) status = run.lock.file().size(&run.size);
  // The lock refuses what is no regular file, unopened.
  if (status.code() == EINVAL && status.what().empty()) {
    run.console.report(run.options.data,
                       tr("this is no regular file, and only a regular data "
                          "file is read or changed in place"));
    return false;
  }
  if (!status.ok()) {
    run.console.report(status);
    if (status.code() == ENOENT && !run.options.data_named) {
      run.console.report(tr("name another data file with --data FILE"));
    }
    return false;
  }
  if (mode == LockMode::kChange && run.size % TAMANHO_BUCKET != 0) {
    run.console.report(
        run.options.data,
        tr("the data file ends inside a bucket; acesso-inspect shows where"));
    return false;
  }
  return true;
}

// The address of a slot.
struct Holder {
  std::int64_t bucket;
  int index;
};

// Every occupied slot that holds one of the matriculas wanted, in file
// order, read on every processor. False on a read error, reported.
bool findSlots(EditRun& run, std::set<std::string, std::less<>> const& wanted,
               std::vector<FoundSlot>* found) {
  Status const status = findMatriculas(run.lock.file(), run.size, wanted,
                                       availableCores(), found);
  if (!status.ok()) run.console.report(status);
  return status.ok();
}

int runFind(EditRun& run) {
  if (!openData(run, LockMode::kRead)) return 1;
  std::set<std::string, std::less<>> const wanted(run.options.operands.begin(),
                                                  run.options.operands.end());
  std::vector<FoundSlot> found;
  if (!findSlots(run, wanted, &found)) return 1;
  std::set<std::string> shown;
  for (FoundSlot const& slot : found) {
    run.print(slot.bucket, slot.index, slot.view());
    shown.insert(storedMatricula(slot.view()));
  }
  int status = 0;
  for (std::string const& matricula : run.options.operands) {
    if (!shown.insert(matricula).second) continue;
    run.console.report(
        run.options.data,
        fill(tr("no record holds the registration number %1$s"),
                   {quotedNumber(matricula)}));
    status = 1;
  }
  return status;
}

// Refuses a matricula that the file holds already at another address
// than the one changed (bucket 0 for none), or that records give twice.
bool refuseHeld(EditRun& run, std::vector<GivenRecord> const& records,
                std::int64_t bucket, int index) {
  std::set<std::string> wanted;
  bool fine = true;
  for (GivenRecord const& record : records) {
    std::string const matricula = matriculaOf(record.aluno);
    if (!wanted.insert(matricula).second) {
      run.console.warn(
          record.source.c_str(), record.line,
          fill(tr("the registration number %1$s is given twice"),
                     {quotedNumber(matricula)}));
      fine = false;
    }
  }
  std::vector<FoundSlot> holders;
  if (!findSlots(run, {wanted.begin(), wanted.end()}, &holders)) return false;
  for (FoundSlot const& holder : holders) {
    if (holder.bucket == bucket && holder.index == index) continue;
    run.console.report(
        run.options.data,
        fill(
            tr("the registration number %1$s is held by Bucket %2$s Slot %3$s"),
            {quotedNumber(storedMatricula(holder.view())),
             std::to_string(holder.bucket), std::to_string(holder.index + 1)}));
    fine = false;
  }
  return fine;
}

// Writes changes all or nothing; false after reporting a failure.
bool commit(EditRun& run, std::vector<BucketImage> const& changes) {
  Status const status = writeChange(run.updates, run.lock.file(),
                                    journalPathOf(run.options.data), changes);
  if (!status.ok()) run.console.report(status);
  return status.ok();
}

// The images of the buckets that take count records: the first free slots
// in file order, then new buckets past the end, each record's address set
// in *addresses.
bool placeRecords(EditRun& run, std::size_t count,
                  std::map<std::int64_t, BucketImage>* images,
                  std::vector<Holder>* addresses) {
  SlotScan scan(run.lock.file(), run.size);
  std::int64_t number = 0;
  while (addresses->size() < count) {
    unsigned char const* const image = scan.next(&number);
    if (image == nullptr) break;
    for (int i = 0; i < SLOTS_POR_BUCKET && addresses->size() < count; ++i) {
      if (occupied(SlotView::inImage(image, i))) continue;
      BucketImage& kept = (*images)[number];
      kept.number = number;
      std::memcpy(kept.image, image, TAMANHO_BUCKET);
      addresses->push_back(Holder{number, i});
    }
  }
  if (!scan.status().ok()) {
    run.console.report(scan.status());
    return false;
  }
  std::int64_t next = static_cast<std::int64_t>(run.size / TAMANHO_BUCKET);
  while (addresses->size() < count) {
    BucketImage& fresh = (*images)[++next];
    fresh.number = next;
    encodeBucket(fresh.image, Bucket());
    for (int i = 0; i < SLOTS_POR_BUCKET && addresses->size() < count; ++i) {
      addresses->push_back(Holder{next, i});
    }
  }
  return true;
}

int runAdd(EditRun& run) {
  std::vector<GivenRecord> records;
  if (!readGivenRecords(run.console, run.options.operands, run.options.encoding,
                        &records))
    return 1;
  if (!openData(run, LockMode::kChange) || !refuseHeld(run, records, 0, 0)) {
    return 1;
  }
  std::map<std::int64_t, BucketImage> images;
  std::vector<Holder> addresses;
  if (!placeRecords(run, records.size(), &images, &addresses)) return 1;
  for (std::size_t k = 0; k < records.size(); ++k) {
    Slot slot;
    slot.status = SLOT_OCUPADO;
    slot.aluno = records[k].aluno;
    BucketImage& image = images[addresses[k].bucket];
    encodeSlot(image.image + offsetSlot(addresses[k].index), slot);
  }
  std::vector<BucketImage> changes;
  for (auto const& [number, image] : images) changes.push_back(image);
  if (!commit(run, changes)) return 1;
  for (Holder const& at : addresses) {
    run.print(at.bucket, at.index,
              SlotView::inImage(images[at.bucket].image, at.index));
  }
  return 0;
}

// Reads the occupied slot that options address into *image; false after
// refusing the address as the listing refuses it.
bool readAddressed(EditRun& run, BucketImage* image) {
  std::int64_t const bucket = run.options.bucket;
  std::int64_t const slot = run.options.slot;
  if (slot < 1 || slot > SLOTS_POR_BUCKET) {
    run.refuseAt(bucket, slot, trNoop("slot numbers are 1 to 3"));
    return false;
  }
  if (bucket < 1) {
    run.refuseAt(bucket, slot, describeMiss(BucketFile::Miss::kBelowOne));
    return false;
  }
  if (static_cast<std::uint64_t>(bucket) > run.size / TAMANHO_BUCKET) {
    run.refuseAt(bucket, slot, describeMiss(BucketFile::Miss::kPastEnd));
    return false;
  }
  image->number = bucket;
  std::size_t got = 0;
  Status status = run.lock.file().readAt(offsetBucket(bucket), image->image,
                                         TAMANHO_BUCKET, &got);
  if (status.ok() && got != TAMANHO_BUCKET) {
    status = Status::Error(EIO, run.options.data);
  }
  if (!status.ok()) {
    run.console.report(status);
    return false;
  }
  if (!occupied(SlotView::inImage(image->image, static_cast<int>(slot) - 1))) {
    run.refuseAt(bucket, slot, trNoop("this slot holds no record"));
    return false;
  }
  return true;
}

// change and release: the addressed slot becomes slot; the record shown is
// the new one for a change, the one released for a release.
int runRewrite(EditRun& run, std::vector<GivenRecord> const& records) {
  if (!openData(run, LockMode::kChange)) return 1;
  BucketImage image;
  if (!readAddressed(run, &image)) return 1;
  int const index = static_cast<int>(run.options.slot) - 1;
  Slot slot;
  if (records.empty()) {
    slot.status = SLOT_LIBERADO;
  } else {
    if (!refuseHeld(run, records, image.number, index)) return 1;
    slot.status = SLOT_OCUPADO;
    slot.aluno = records[0].aluno;
  }
  BucketImage const before = image;
  encodeSlot(image.image + offsetSlot(index), slot);
  if (!commit(run, {image})) return 1;
  BucketImage const& shown = records.empty() ? before : image;
  run.print(image.number, index, SlotView::inImage(shown.image, index));
  return 0;
}

}  // namespace

int runEdit(Console& console, EditOptions const& options,
            EditSettings const& settings) {
  FileSystem& file_system = *settings.file_system;
  FileUpdates& updates =
      settings.updates != nullptr ? *settings.updates : FileUpdates::system();
  DataFileLock::Settings lock;
  lock.file_system = &file_system;
  lock.updates = &updates;
  lock.tell_waits = settings.tell_waits ? &console : nullptr;
  EditRun run{console, options, file_system, updates, DataFileLock(lock)};
  int status = 1;
  switch (options.command) {
    case Command::kFind:
      status = runFind(run);
      break;
    case Command::kAdd:
      status = runAdd(run);
      break;
    case Command::kChange: {
      std::vector<GivenRecord> records;
      status = 1;
      if (!readGivenRecords(console, options.operands, options.encoding,
                            &records))
        break;
      if (records.size() != 1) {
        console.report(tr("change takes one record line"));
        break;
      }
      status = runRewrite(run, records);
      break;
    }
    case Command::kRelease:
      status = runRewrite(run, {});
      break;
  }
  run.lock.release();
  return console.finishOutput() ? status : 1;
}

}  // namespace acesso
