// SPDX-License-Identifier: MIT
// MappedFile: a whole file mapped read-only into memory, where the system
// allows it, with each read's copy guarded against the file shrinking under
// the mapping.
#ifndef ACESSO_PORT_MAPPED_FILE_H_
#define ACESSO_PORT_MAPPED_FILE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/status.h"

namespace acesso {

// Built from mapped_file_posix.cc where the system maps files, and from
// mapped_file_none.cc elsewhere, where no file is ever mapped.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { close(); }
  MappedFile(MappedFile const&) = delete;
  MappedFile& operator=(MappedFile const&) = delete;

  // Opens path and maps it whole. A failure is that the file cannot be
  // opened, or is a directory. Success with mapped() false is that the file
  // is there, but no mapping of it could be made; nothing is then held open.
  //
  // While any file is mapped, a bus error (SIGBUS), which is how the system
  // reports a read of a mapped page that the file no longer holds, is
  // caught during read() and guarded() and turned into a failed read;
  // elsewhere it ends the program as before. A SIGBUS that another process
  // sends is never taken for a fault: it gets the action it had before the
  // mapping (by default it ends the program), and it interrupts no system
  // call that could go on. Open and close on one thread; read(), guarded(),
  // stillReaches() and size() from any number of threads between them.
  //
  // A FIFO or a socket opens without waiting for a writer, counts as mapped,
  // and reads as an empty file.
  Status open(char const* path);

  // As open, for the file that descriptor reads; descriptor stays the
  // caller's. name is the file's name in a failure.
  Status openDescriptor(int descriptor, char const* name);

  // Whether the last open made a mapping, which the reads go through.
  bool mapped() const { return mapped_; }

  // The file's size as last seen: when it was opened, or smaller after
  // stillReaches found it so.
  std::uint64_t size() const { return size_.load(std::memory_order_relaxed); }

  // The mapping's first byte, the file's byte 0; null for an empty file.
  // Its bytes are read only inside guarded().
  unsigned char const* bytes() const {
    return static_cast<unsigned char const*>(base_);
  }

  // Copies the n bytes at offset, where offset + n <= size(), to dst. False
  // when a page of them faults, which means that the file has shrunk.
  bool read(unsigned char* dst, std::uint64_t offset, std::size_t n);

  // Runs fn(context), which may read the mapping's bytes anywhere below
  // size(), under one recovery point: false when a page that it reads
  // faults, which means that the file has shrunk, and fn is then left where
  // it read. fn must hold nothing that needs its destructor run, and call
  // no guarded() itself.
  bool guarded(void (*fn)(void*), void* context);

  // Takes the file's size afresh, keeping the smaller, and tells whether the
  // file still reaches byte end.
  bool stillReaches(std::uint64_t end);

  // Asks the processor to bring the n bytes at offset, within size(), into
  // its cache, so that the wait overlaps with other work.
  void willRead(std::uint64_t offset, std::size_t n);

  void close();

 private:
  // Maps the file open as fd_, which it then holds or closes.
  Status mapOpened(char const* name);

  int fd_ = -1;
  void* base_ = nullptr;  // the mapping; null for an empty file
  std::size_t length_ = 0;
  std::atomic<std::uint64_t> size_{0};
  bool mapped_ = false;
};

// A name that opens the file that descriptor reads afresh, for reads that
// do without the mapping, or "" where the system has none.
std::string descriptorName(int descriptor);

}  // namespace acesso

#endif  // ACESSO_PORT_MAPPED_FILE_H_
