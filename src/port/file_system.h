// SPDX-License-Identifier: MIT
// FileSystem: the one door to files, with mechanisms only: opening a file
// to read or to write, the standard streams as such files, reading,
// writing, mapping, what a name or an open file is (stat, identity,
// links), making, renaming and removing a file within a directory held
// open, owners, bits and extended attributes, reserving space, syncing.
// What a replacement does with them is io/replacement_rules.h's.
// FileSystem::system() is the system's own (file_system_posix.cc,
// file_system_windows.cc), which the programs' entries hand down; tests
// hand in one that injects faults. Every failure is a Status that names the file as the
// caller gave it; what a system cannot do fails with ENOTSUP.
#ifndef ACESSO_PORT_FILE_SYSTEM_H_
#define ACESSO_PORT_FILE_SYSTEM_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/status.h"

namespace acesso {

// What an open file is.
enum class FileKind {
  kRegular,
  kDirectory,
  kFifo,  // a FIFO or an anonymous pipe
  kTerminal,
  kSocket,
  kDevice,  // any other device (the null device, a disk)
  kOther,
};

// Which file an open file or a name is: the same device and inode on POSIX
// systems, the same volume and file index on Windows. Unknown where the
// system tells none; unknown identities are never the same file.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t node = 0;

  bool sameAs(FileIdentity const& other) const {
    return known && other.known && device == other.device && node == other.node;
  }
};

// What a name or an open file is, as stat tells it.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  bool link = false;  // the name itself is a symbolic link (not followed)
  // The permission bits, with setuid, setgid and sticky, as POSIX lays them
  // out (07777); 0 where the system has none.
  unsigned mode = 0;
  long long owner = -1;  // -1 where the system has no owners
  long long group = -1;
  FileIdentity identity;
  // Set by FileSystem::describe only. The mount that holds the name (a
  // mount ID, not a device: a file bound over another name is on its
  // directory's device, but on a mount of its own), where the system tells
  // it.
  bool mount_known = false;
  std::uint64_t mount = 0;
  // The name may not be removed or renamed, nor, in a directory, any name
  // within it (chattr +a, +i on Linux); false where the system tells none.
  bool append_only = false;
  bool immutable = false;
};

// The bits of FileStatus::mode that the rules read.
constexpr unsigned kModeSticky = 01000;
constexpr unsigned kModeWorldWritable = 0002;

// What every open file tells, as it was when it was opened.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  OpenFile(OpenFile const&) = delete;
  OpenFile& operator=(OpenFile const&) = delete;

  // The name as the caller gave it, for messages and Status.
  std::string const& name() const { return name_; }
  FileKind kind() const { return kind_; }
  FileIdentity identity() const { return identity_; }

 protected:
  // What the file is, as the file system that opened it tells (a file that
  // stands for another tells what that one is).
  OpenFile(std::string name, FileKind kind, FileIdentity identity)
      : name_(std::move(name)), kind_(kind), identity_(identity) {}

  // What the file is once it is open, for an object made before its file.
  void openedAs(FileKind kind, FileIdentity identity) {
    kind_ = kind;
    identity_ = identity;
  }

 private:
  std::string const name_;
  FileKind kind_;
  FileIdentity identity_;
};

// A file open for reading. Closed when it is destroyed.
class ReadableFile : public OpenFile {
 public:
  using OpenFile::OpenFile;

  // One read of up to n bytes at the file's position into at, setting *got:
  // what has come so far, waiting only while nothing has (a pipe, a line
  // typed at a terminal); 0 at the end. A read that a signal interrupts is
  // made again, and a file set not to wait is waited on until bytes come.
  virtual Status read(void* at, std::size_t n, std::size_t* got) = 0;

  // Reads up to n bytes at offset into at, setting *got; fewer only at the
  // end of the file. The file's position does not move.
  virtual Status readAt(std::uint64_t offset, void* at, std::size_t n,
                        std::size_t* got) = 0;

  // The file's size now.
  virtual Status size(std::uint64_t* size) = 0;

  // True when a read could now wait for bytes that are not there yet: a
  // pipe, FIFO, socket or terminal with nothing to read at this moment.
  // False for a regular file or a directory, and where bytes (or the end)
  // are ready.
  virtual bool readMayWait() = 0;

  // For a FIFO opened without waiting: waits until a writer has opened it
  // and written to it or closed it again, as an open that waits would have
  // waited, so that the first read does not take the missing writer for the
  // end of the file. Returns at once for every other file.
  virtual void waitForWriter() = 0;
};

// The whole of a ReadableFile mapped read-only into memory, with each read
// guarded against the file shrinking under the mapping. While a mapping
// lives, a bus error (SIGBUS) in a read's copy or inside guarded() is a
// failed read; a SIGBUS that another process sends keeps the action it had.
// read(), guarded(), stillReaches(), size() and willRead() may run on any
// number of threads at once.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  FileMapping(FileMapping const&) = delete;
  FileMapping& operator=(FileMapping const&) = delete;

  // The mapping's first byte, the file's byte 0; null for an empty file.
  // Its bytes are read only inside guarded().
  unsigned char const* bytes() const { return bytes_; }

  // The file's size as last seen: when it was mapped, or smaller after
  // stillReaches found it so.
  std::uint64_t size() const { return size_.load(std::memory_order_relaxed); }

  // Copies the n bytes at offset, where offset + n <= size(), to dst. False
  // when a page of them faults, which means that the file has shrunk.
  virtual bool read(unsigned char* dst, std::uint64_t offset,
                    std::size_t n) = 0;

  // Runs fn(context), which may read bytes() anywhere below size(), under
  // one recovery point: false when a page that it reads faults, which means
  // that the file has shrunk; fn is then left where it read. fn must hold
  // nothing that needs its destructor run, and call no guarded() itself.
  virtual bool guarded(void (*fn)(void*), void* context) = 0;

  // Takes the file's size afresh, keeping the smaller, and tells whether
  // the file still reaches byte end.
  virtual bool stillReaches(std::uint64_t end) = 0;

  // Asks the processor to bring the n bytes at offset, within size(), into
  // its cache, so that the wait overlaps with other work.
  void willRead(std::uint64_t offset, std::size_t n) const {
#if defined(__GNUC__)
    char const* const first = reinterpret_cast<char const*>(bytes_) + offset;
    // A short range, a slot's, in three hints no more than 64 bytes apart,
    // one in each cache line it touches, with no loop: inlined into a
    // caller, a loop of hints alone is a call with no effect that GCC may
    // drop.
    if (n <= 128) {
      if (n == 0) return;
      __builtin_prefetch(first);
      __builtin_prefetch(first + (n - 1) / 2);
      __builtin_prefetch(first + (n - 1));
      return;
    }
    // One hint for every 64-byte cache line that the range touches.
    std::uintptr_t const line = reinterpret_cast<std::uintptr_t>(first) & 63u;
    for (std::size_t k = 0; k < n + line; k += 64) {
      __builtin_prefetch(first - line + k);
    }
#else
    (void)offset;
    (void)n;
#endif
  }

 protected:
  // The lookups read bytes() and size() with no call in between.
  FileMapping(unsigned char const* bytes, std::uint64_t size)
      : bytes_(bytes), size_(size) {}

  // Keeps the smaller of the size last seen and now: threads that find the
  // file shrunk at once keep the smallest.
  void seeSize(std::uint64_t now) {
    std::uint64_t seen = size_.load(std::memory_order_relaxed);
    while (now < seen &&
           !size_.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }

 private:
  unsigned char const* const bytes_;
  std::atomic<std::uint64_t> size_;
};

// How a written file has its space reserved ahead of the writes.
enum class SpaceReservation {
  kNone,      // no reservation: a pipe, a terminal, a device
  kExtend,    // the file grows to hold the write before it is made
  kKeepSize,  // the space is reserved past the end, the size unchanged
};

// A file open for writing. Closed, unsynced, when it is destroyed unless
// close() was called.
class WritableFile : public OpenFile {
 public:
  using OpenFile::OpenFile;

  // Writes all n bytes at data at the file's position. A write that a
  // signal interrupts goes on, and a file set not to wait that is full is
  // waited on; a short write goes on with the rest.
  virtual Status write(void const* data, std::size_t n) = 0;

  // Reserves room for the next n bytes written at the file's position, as
  // how says (fallocate on Linux; nothing elsewhere), where the file is a
  // regular one. A failure changes nothing: the write that follows tells
  // the real outcome, so callers may ignore it.
  virtual Status reserve(std::size_t n, SpaceReservation how) = 0;

  // Makes what is written durable.
  virtual Status sync() = 0;

  // Closes the file; a failure is the system's last word on the writes.
  virtual Status close() = 0;

  // A read-only file that reads what this file wrote, wherever its name
  // goes later, set in *file; null where the system gives none (then the
  // file is read by its name). Call before close().
  virtual Status keepForReading(std::unique_ptr<ReadableFile>* file) = 0;

  // What the open file is now (fstat).
  virtual Status describe(FileStatus* status) = 0;

  // Cuts the file to no bytes.
  virtual Status truncate() = 0;

  // Gives the file owner and group (fchown); -1 keeps either as it is.
  virtual Status changeOwner(long long owner, long long group) = 0;

  // Sets the file's permission bits (fchmod), mode as FileStatus::mode.
  virtual Status changeMode(unsigned mode) = 0;

  // The file's extended attribute name, whole, in *value (ENODATA where it
  // has none of that name); sets it to value; removes it.
  virtual Status readAttribute(char const* name, std::vector<char>* value) = 0;
  virtual Status writeAttribute(char const* name,
                                std::vector<char> const& value) = 0;
  virtual Status removeAttribute(char const* name) = 0;
};

// A directory held open, in which a file is made, renamed and removed, so
// that the length of the directory's path does not matter. On Windows
// nothing is held: the names are taken within the directory's path.
class Directory {
 public:
  virtual ~Directory() = default;
  Directory(Directory const&) = delete;
  Directory& operator=(Directory const&) = delete;

 protected:
  Directory() = default;
};

// How openToWrite opens a file that is there, and one that is not.
enum class WriteOpen {
  // Emptied where it is there, and opened as it is, not made anew, so that
  // a sticky directory that lets it be written does not refuse it; made
  // where it is not. The open waits as the file needs (a FIFO until a
  // reader comes).
  kEmptied,
  // Unchanged where it is there; made, and only made, where it is not. The
  // open never waits: a FIFO without a reader fails with ENXIO.
  kUnchangedWithoutWaiting,
};

// The directory part of path, with its last separator ('/'; on Windows '\\'
// and a drive's ':' too), or "" for a bare name.
std::string directoryOf(std::string const& path);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The system's file system, for the whole run.
  static FileSystem& system();

  // Opens path to read, in binary mode, without waiting for anything: a
  // FIFO that no writer has open yet opens at once (see waitForWriter). An
  // open that a signal interrupts is tried again. name is the file's name
  // in messages (path itself, most often).
  virtual Status openToRead(char const* path, std::string const& name,
                            std::unique_ptr<ReadableFile>* file) = 0;

  // Standard input as a file that reads its bytes as they are (binary mode
  // on Windows), named name; it stays open when the object goes.
  virtual Status openStandardInput(std::string const& name,
                                   std::unique_ptr<ReadableFile>* file) = 0;

  // The program's standard streams as files of this file system, read and
  // written as any other, open for the whole run: their close() ends their
  // use here and leaves the stream open. They are named "standard input",
  // "standard output" and "standard error". The system's are descriptors 0,
  // 1 and 2 (standard input as openStandardInput opens it; on Windows the
  // output and the error in the text mode they start in), taken as they are
  // when first asked for, after prepareStandardStreams.
  virtual ReadableFile& standardInput() = 0;
  virtual WritableFile& standardOutput() = 0;
  virtual WritableFile& standardError() = 0;

  // Opens path for writing, in binary mode, as how says, and sets *file.
  virtual Status openToWrite(char const* path, WriteOpen how,
                             std::unique_ptr<WritableFile>* file) = 0;

  // Maps file whole, setting *mapping. A failure is a directory, or a file
  // whose size cannot be taken. Success with *mapping null is that no
  // mapping could be made (no address space, a system or a build that maps
  // nothing): the file is then read with readAt. A FIFO or a socket maps as
  // an empty file. The mapping holds what it needs of file: file may close
  // first.
  virtual Status map(ReadableFile& file,
                     std::unique_ptr<FileMapping>* mapping) = 0;

  // The identity of the file that path leads to, every link followed;
  // unknown when it leads to none.
  virtual FileIdentity identify(char const* path) = 0;

  // True when path leads, every link followed, to a regular file, whose
  // size is then set in *size.
  virtual bool regularFileSize(char const* path, std::uint64_t* size) = 0;

  // path with its links, "." and ".." resolved as far as it leads to
  // something, and taken as it is beyond (a file not made yet); "" when
  // that cannot be told. Two names of one file to be resolve alike.
  virtual std::string resolvedName(char const* path) = 0;

  // What path is: every link followed (stat), or the name itself, a link
  // or not (lstat). Windows follows no link.
  virtual Status describe(char const* path, bool follow_links,
                          FileStatus* status) = 0;

  // The text of the symbolic link at path, whole.
  virtual Status readLink(char const* path, std::string* text) = 0;

  // Success when the process may write the file at path, as an open for
  // writing would find, without opening it; otherwise the system's answer
  // (ENOTSUP on Windows, which tells it only by opening).
  virtual Status checkWritable(char const* path) = 0;

  // The user that the process acts for, as FileStatus::owner tells users;
  // -1 where the system has no owners.
  virtual long long user() = 0;

  // The names of the extended attributes of the file that path leads to,
  // and one's value, whole (ENODATA where it has none of that name).
  virtual Status listAttributes(char const* path,
                                std::vector<std::string>* names) = 0;
  virtual Status readAttribute(char const* path, char const* name,
                               std::vector<char>* value) = 0;

  // Opens the directory at path ("" for the current one) for the steps
  // below; name is the file's name in messages.
  virtual Status openDirectory(std::string const& path, std::string const& name,
                               std::unique_ptr<Directory>* directory) = 0;

  // Creates base, which must not exist yet, in directory, for writing and
  // reading (see keepForReading), with the permission bits mode (less the
  // umask), sets *file, and arms its removal by a signal that ends the
  // program (Signals::armRemoval) until renameWithin or removeWithin. name
  // is the name in messages. On failure *file is null, and nothing is left
  // or armed; a file's name too long to arm fails with ENAMETOOLONG.
  virtual Status createWithin(Directory& directory, std::string const& base,
                              unsigned mode, std::string const& name,
                              std::unique_ptr<WritableFile>* file) = 0;

  // Renames from over to, both in directory, and on success disarms the
  // removal that createWithin armed.
  virtual Status renameWithin(Directory& directory, std::string const& from,
                              std::string const& to,
                              std::string const& name) = 0;

  // Removes base from directory, whatever is left of it, and disarms the
  // removal that createWithin armed; a failure is the system's refusal
  // (an append-only directory, a file made immutable meanwhile).
  virtual Status removeWithin(Directory& directory,
                              std::string const& base) = 0;

 protected:
  FileSystem() = default;
};

}  // namespace acesso

#endif  // ACESSO_PORT_FILE_SYSTEM_H_
