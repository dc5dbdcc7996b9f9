// SPDX-License-Identifier: MIT
#include "port/mounts_posix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace acesso {

namespace {

// The mount table as the kernel gives it where statx tells no mount ID: a
// name's mount is the last one made on the longest mount point above it.
TEST(MountsTest, ANamesMountIsTheLastOnItsLongestMountPoint) {
  std::string const table =
      "21 1 8:1 / / rw - ext4 /dev/vda rw\n"
      "30 21 0:5 / /srv rw - tmpfs tmpfs rw\n"
      "31 30 8:1 /data/old.dsk /srv/turma.dsk rw - ext4 /dev/vda rw\n"
      "32 31 8:1 /data/new.dsk /srv/turma.dsk rw - ext4 /dev/vda rw\n"
      "33 21 0:6 / /srv2 rw - tmpfs tmpfs rw\n"
      "34 21 0:7 / /with\\040space rw - tmpfs tmpfs rw\n"
      "not a line of the table\n";
  struct Case {
    char const* path;
    std::uint64_t mount;
  } const cases[] = {
      {"/srv/turma.dsk", 32},      // bound twice: the last one
      {"/srv/other.dsk", 30},      // under the tmpfs, not the bound file
      {"/srv/turma.dsk.old", 30},  // a longer name is no mount point
      {"/srv2/turma.dsk", 33},     // "/srv" is no prefix of "/srv2"
      {"/with space/a.dsk", 34},   // the table's \040 is a space
      {"/home/a.dsk", 21},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path);
    std::istringstream in(table);
    std::uint64_t mount = 0;
    ASSERT_TRUE(mountInTable(c.path, in, &mount));
    EXPECT_EQ(mount, c.mount);
  }
  std::istringstream empty("");
  std::uint64_t mount = 0;
  EXPECT_FALSE(mountInTable("/a.dsk", empty, &mount));
}

}  // namespace

}  // namespace acesso
