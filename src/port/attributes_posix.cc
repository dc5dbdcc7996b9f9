// SPDX-License-Identifier: MIT
// Extended attributes on Linux; no other system's are read or written.
#include "port/attributes_posix.h"

#include <sys/types.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace acesso {

#ifdef __linux__

namespace {

// Fills *bytes with what get(data, size) gives, growing it while the system
// says that it does not fit (ERANGE); the system keeps names and values to
// 64 KiB each. The size, or -1 with errno.
template <class Get>
ssize_t readGrowing(std::vector<char>* bytes, Get get) {
  for (;;) {
    ssize_t const size = get(nullptr, 0);
    // An empty list or value ends here with bytes left as it was, so callers must go by the
    // returned size and not by bytes->size().
    if (size <= 0) return size;
    bytes->resize(static_cast<std::size_t>(size));
    // The attribute can change between the two calls: if it grew, ERANGE sends the loop back to
    // ask for the size again; if it shrank, n is less than the room made.
    ssize_t const n = get(bytes->data(), bytes->size());
    if (n >= 0 || errno != ERANGE) return n;
  }
}

// The value of what get reads, whole, in *value.
template <class Get>
Status readValue(std::string const& file, std::vector<char>* value, Get get) {
  ssize_t const size = readGrowing(value, get);
  if (size < 0) return Status::Error(errno, file);
  // Cuts off what the read did not fill: with 10 bytes announced and 7 read, value ends at 7; an
  // empty attribute clears what the caller had in it.
  value->resize(static_cast<std::size_t>(size));
  return Status();
}

}  // namespace

Status listAttributes(char const* path, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> list;
  ssize_t const listed = readGrowing(&list, [&](char* data, std::size_t size) {
    return listxattr(path, data, size);
  });
  if (listed < 0) return Status::Error(errno, path);
  // Each name ends in a NUL, which the + 1 steps over: for user.a and user.bc, listed is 15 and at
  // goes 0, 7, 15. The bound is listed, since list may be longer than what the last call filled.
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    names->emplace_back(list.data() + at);
    at += names->back().size() + 1;
  }
  return Status();
}

Status readAttribute(char const* path, char const* name,
                     std::vector<char>* value) {
  return readValue(path, value, [&](char* data, std::size_t size) {
    return getxattr(path, name, data, size);
  });
}

// The descriptor alone picks the file; file only names it in an error.
Status readAttribute(int fd, std::string const& file, char const* name,
                     std::vector<char>* value) {
  return readValue(file, value, [&](char* data, std::size_t size) {
    return fgetxattr(fd, name, data, size);
  });
}

Status writeAttribute(int fd, std::string const& file, char const* name,
                      std::vector<char> const& value) {
  // Flags of 0 create the attribute or replace its value, whichever applies.
  if (fsetxattr(fd, name, value.data(), value.size(), 0) == 0) return Status();
  return Status::Error(errno, file);
}

Status removeAttribute(int fd, std::string const& file, char const* name) {
  // A name that the file does not have is an error too (ENODATA).
  if (fremovexattr(fd, name) == 0) return Status();
  return Status::Error(errno, file);
}

#else

Status listAttributes(char const* path, std::vector<std::string>* names) {
  names->clear();
  return Status::Error(ENOTSUP, path);
}

Status readAttribute(char const* path, char const*, std::vector<char>* value) {
  value->clear();
  return Status::Error(ENOTSUP, path);
}

Status readAttribute(int, std::string const& file, char const*,
                     std::vector<char>* value) {
  value->clear();
  return Status::Error(ENOTSUP, file);
}

Status writeAttribute(int, std::string const& file, char const*,
                      std::vector<char> const&) {
  return Status::Error(ENOTSUP, file);
}

Status removeAttribute(int, std::string const& file, char const*) {
  return Status::Error(ENOTSUP, file);
}

#endif

}  // namespace acesso
