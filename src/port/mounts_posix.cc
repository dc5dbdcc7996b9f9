// SPDX-License-Identifier: MIT
#include "port/mounts_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace acesso {

namespace {

// A mount point as mountinfo writes it, with its octal escapes (\040 for a
// space) undone.
std::string unescaped(std::string const& field) {
  auto const octal = [&](std::size_t at) {
    return at < field.size() && field[at] >= '0' && field[at] <= '7';
  };
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text +=
          static_cast<char>((field[i + 1] - '0') * 64 +
                            (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

bool within(std::string const& path, std::string const& mount_point) {
  if (mount_point == "/") return true;
  return path.compare(0, mount_point.size(), mount_point) == 0 &&
         (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

#if defined(__linux__)
// The ID of the mount that holds path, every link followed, from the
// mount table. False where the table cannot be read.
bool mountFromTable(char const* path, std::uint64_t* mount) {
  char* const resolved = realpath(path, nullptr);
  if (resolved == nullptr) return false;
  std::string const full(resolved);
  std::free(resolved);
  std::ifstream table("/proc/self/mountinfo");
  return mountInTable(full, table, mount);
}
#endif

}  // namespace

bool mountInTable(std::string const& full, std::istream& table,
                  std::uint64_t* mount) {
  std::string line;
  std::size_t longest = 0;
  bool found = false;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::uint64_t id;
    std::string parent, device, root, point;
    if (!(fields >> id >> parent >> device >> root >> point)) continue;
    std::string const at = unescaped(point);
    if (!within(full, at) || at.size() < longest) continue;
    longest = at.size();
    *mount = id;
    found = true;
  }
  return found;
}

void describeMount(char const* path, bool follow_links, FileStatus* status) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx info;
  int const flags =
      AT_STATX_SYNC_AS_STAT | (follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
  if (statx(AT_FDCWD, path, flags, STATX_MNT_ID, &info) == 0) {
    status->append_only = (info.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
                          (info.stx_attributes & STATX_ATTR_APPEND) != 0;
    status->immutable =
        (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
        (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    // An emulator (qemu-user) may set the mask's bit and leave the ID 0,
    // which no mount that a process sees has: the table tells it then.
    if ((info.stx_mask & STATX_MNT_ID) != 0 && info.stx_mnt_id != 0) {
      status->mount_known = true;
      status->mount = info.stx_mnt_id;
      return;
    }
  }
#endif
#if defined(__linux__)
  // A link itself is never a mount point: only what it leads to is told.
  if (follow_links || !status->link) {
    status->mount_known = mountFromTable(path, &status->mount);
  }
#else
  (void)path;
  (void)follow_links;
  (void)status;
#endif
}

}  // namespace acesso
