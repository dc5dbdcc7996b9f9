// SPDX-License-Identifier: MIT
// Extended attributes on Linux (listxattr, getxattr, fsetxattr), access
// lists among them, carried from a replaced file to its new one; no other
// system carries any.
#include "port/attributes_posix.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace acesso {

#ifdef __linux__

namespace {

// The access list that the system keeps as an extended attribute; a new file
// may get one from its directory's default list.
constexpr char kAccessList[] = "system.posix_acl_access";

// Fills *bytes with what get(data, size) gives, growing it while the system
// says that it does not fit (ERANGE); the system keeps names and values to
// 64 KiB each. The size, or -1 with errno.
template <class Get>
ssize_t readGrowing(std::vector<char>* bytes, Get get) {
  for (;;) {
    ssize_t const size = get(nullptr, 0);
    if (size <= 0) return size;
    bytes->resize(static_cast<std::size_t>(size));
    ssize_t const n = get(bytes->data(), bytes->size());
    if (n >= 0 || errno != ERANGE) return n;
  }
}

bool isNoAttributeError(int error) {
  return error == ENODATA || error == ENOTSUP || error == ENOSYS;
}

// Gives an access list's entry for the owning group the rights of its entry
// for others, for a new file whose group is not the old one's: that group's
// members had only those rights before. The list is as the system keeps it,
// a 4-byte version and then 8-byte entries of a tag and rights (16 bits
// each) and an id (32 bits), little-endian; without an entry for others
// the group gets none.
void narrowGroupEntry(std::vector<char>* list, std::size_t length) {
  constexpr unsigned kGroupObject = 0x04;
  constexpr unsigned kOthers = 0x20;
  auto at16 = [list](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>((*list)[at])) |
           static_cast<unsigned>(static_cast<unsigned char>((*list)[at + 1]))
               << 8;
  };
  unsigned others = 0;
  for (std::size_t at = 4; at + 8 <= length; at += 8) {
    if (at16(at) == kOthers) others = at16(at + 2);
  }
  for (std::size_t at = 4; at + 8 <= length; at += 8) {
    if (at16(at) != kGroupObject) continue;
    (*list)[at + 2] = static_cast<char>(others & 0xff);
    (*list)[at + 3] = static_cast<char>(others >> 8);
  }
}

}  // namespace

bool hasAccessList(int fd) {
  return fgetxattr(fd, kAccessList, nullptr, 0) > 0;
}

Status carryAttributes(int fd, ReplaceTarget const& target, bool group_kept) {
  char const* const path = target.path.c_str();
  std::vector<char> names;
  ssize_t const listed = readGrowing(&names, [&](char* data, std::size_t size) {
    return listxattr(path, data, size);
  });
  if (listed < 0) {
    // A file system without them has none to carry.
    if (errno == ENOTSUP || errno == ENOSYS) return Status();
    return Status::Error(errno, target.name,
                         "cannot read its extended attributes");
  }
  bool has_access_list = false;
  std::vector<char> value;
  std::vector<char> held;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    char const* const name = names.data() + at;
    at += std::strlen(name) + 1;
    if (std::strcmp(name, "security.ima") == 0 ||
        std::strcmp(name, "security.evm") == 0) {
      continue;
    }
    ssize_t const size = readGrowing(&value, [&](char* data, std::size_t n) {
      return getxattr(path, name, data, n);
    });
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return Status::Error(
          errno, target.name,
          std::string("cannot read extended attribute ") + name);
    }
    std::size_t const length = static_cast<std::size_t>(size);
    if (std::strcmp(name, kAccessList) == 0) {
      has_access_list = true;
      if (!group_kept) narrowGroupEntry(&value, length);
    }
    if (fsetxattr(fd, name, value.data(), length, 0) == 0) continue;
    int const error = errno;
    ssize_t const there = readGrowing(&held, [&](char* data, std::size_t n) {
      return fgetxattr(fd, name, data, n);
    });
    if (there == size &&
        (length == 0 || std::memcmp(held.data(), value.data(), length) == 0)) {
      continue;
    }
    return Status::Error(error, target.name,
                         std::string("cannot carry extended attribute ") +
                             name + " to the new file");
  }
  if (!has_access_list && fremovexattr(fd, kAccessList) != 0 &&
      !isNoAttributeError(errno)) {
    return Status::Error(errno, target.name,
                         "cannot take the directory's access list from the "
                         "new file");
  }
  return Status();
}
#else
// No extended attributes are carried on this system.
Status carryAttributes(int, ReplaceTarget const&, bool) { return Status(); }

bool hasAccessList(int) { return false; }
#endif

}  // namespace acesso
