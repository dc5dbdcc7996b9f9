// SPDX-License-Identifier: MIT
#include "edit/matricula_search.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "fault_file_update.h"
#include "format/bucket.h"
#include "test_files.h"

namespace acesso {
namespace {

// A file of 20 buckets whose slot k holds matricula k (from 0), but every
// fifth slot is released and keeps its number: a released slot is found
// by no search.
std::string twentyBuckets() {
  std::string bytes;
  unsigned char image[TAMANHO_BUCKET];
  for (int b = 0; b < 20; ++b) {
    Bucket bucket;
    for (int i = 0; i < SLOTS_POR_BUCKET; ++i) {
      int const k = b * SLOTS_POR_BUCKET + i;
      // Slot 4 of the file is released, then 9, 14 and so on, a fifth of them, each with a number
      // that occupied slots hold too.
      bucket.slots[i].status = k % 5 == 4 ? SLOT_LIBERADO : SLOT_OCUPADO;
      // Numbers run from 0 to 6 and repeat, so one wanted number has matches in many buckets.
      bucket.slots[i].aluno.setMatricula(std::to_string(k % 7).c_str());
    }
    encodeBucket(image, bucket);
    bytes.append(reinterpret_cast<char const*>(image), TAMANHO_BUCKET);
  }
  return bytes;
}

// Turns the slots into text such as "2/0", keeping their order, so the comparison checks order as
// well and a failure prints readable addresses.
std::vector<std::string> addresses(std::vector<FoundSlot> const& found) {
  std::vector<std::string> out;
  for (FoundSlot const& slot : found) {
    out.push_back(std::to_string(slot.bucket) + "/" +
                  std::to_string(slot.index));
  }
  return out;
}

TEST(MatriculaSearchTest, EveryShapeFindsTheSameSlotsInFileOrder) {
  TempDir dir;
  std::string const path = (dir / "data.dsk").string();
  std::string const bytes = twentyBuckets();
  writeFile(path, bytes);
  std::unique_ptr<LockedFile> file;
  ASSERT_TRUE(
      FileUpdates::system().openLocked(path.c_str(), path, false, &file).ok());
  std::set<std::string, std::less<>> const wanted = {"3", "5", "none"};
  std::vector<std::string> expected;
  // Buckets count from 1 and slots from 0: k = 3 gives "2/0" and k = 10 gives "4/1", while k = 19
  // has the number 5 but is released, so it is left out. Nothing matches "none".
  for (int k = 0; k < 60; ++k) {
    if (k % 5 != 4 && (k % 7 == 3 || k % 7 == 5)) {
      expected.push_back(std::to_string(k / 3 + 1) + "/" +
                         std::to_string(k % 3));
    }
  }
  // The counts include uneven shares of the 20 buckets and, with 40, more threads than buckets.
  for (int const threads : {1, 2, 3, 7, 20, 40}) {
    std::vector<FoundSlot> found;
    ASSERT_TRUE(
        findMatriculas(*file, bytes.size(), wanted, threads, &found, 1).ok());
    EXPECT_EQ(addresses(found), expected) << threads << " threads";
  }
}

TEST(MatriculaSearchTest, AFailedReadOfAnyRangeFailsTheSearch) {
  TempDir dir;
  std::string const path = (dir / "data.dsk").string();
  std::string const bytes = twentyBuckets();
  writeFile(path, bytes);
  for (int nth = 1; nth <= 4; ++nth) {
    FaultFileSystem faults;
    FaultFileUpdates updates(faults);
    std::unique_ptr<LockedFile> file;
    ASSERT_TRUE(updates.openLocked(path.c_str(), path, false, &file).ok());
    // Set only once the file is open, so that the fault meets a read of the search and not the
    // opening.
    faults.failCall(FaultFileSystem::Call::kRead, nth, EIO);
    std::vector<FoundSlot> found;
    Status const status =
        findMatriculas(*file, bytes.size(), {"3"}, 4, &found, 1);
    EXPECT_EQ(status.code(), EIO) << nth;
  }
}

}  // namespace
}  // namespace acesso
