// SPDX-License-Identifier: MIT
// runLoad's handover of the new data file: its read lock is held from
// before the rename, so that no change made on the new name comes between
// the load and the listing of its run; a rename that fails lets it go.
#include "load/load_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "console_capture.h"
#include "fault_file_system.h"
#include "io/input_file.h"
#include "port/file_update.h"
#include "test_files.h"

namespace acesso {
namespace {

namespace fs = std::filesystem;

// Whether a change could take path's locks now, as acesso-edit would.
bool changeCouldLock(fs::path const& path) {
  std::unique_ptr<LockedFile> file;
  if (!FileUpdates::system()
           .openLocked(path.string().c_str(), "probe", true, &file)
           .ok()) {
    ADD_FAILURE() << "cannot open " << path;
    return false;
  }
  bool taken = false;
  EXPECT_TRUE(file->tryLock(LockMode::kChange, &taken).ok());
  return taken;
}

// The file system whose rename first tries a change's lock on the new
// file, as an edit that opened the new name at that instant would.
class RenameProbe : public FaultFileSystem {
 public:
  explicit RenameProbe(fs::path directory) : directory_(std::move(directory)) {}
  Status renameWithin(Directory& directory, std::string const& from,
                      std::string const& to, std::string const& name) override {
    ++renames;
    change_could_lock = changeCouldLock(directory_ / from);
    return FaultFileSystem::renameWithin(directory, from, to, name);
  }
  int renames = 0;
  bool change_could_lock = true;

 private:
  fs::path directory_;
};

TEST(LoadRunTest, TheNewFilesReadLockIsHeldFromBeforeItsRename) {
  if (!FileUpdates::system().renamesOverOpenFiles()) {
    GTEST_SKIP() << "no file held open is renamed here";
  }
  struct Case {
    char const* what;
    bool old_file;      // a data file is there before the load
    int rename_error;   // the rename fails so, or 0
  };
  Case const cases[] = {
      {"a first data file", false, 0},
      {"a data file replaced", true, 0},
      {"a rename that fails", true, EIO},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path const students = dir / "alunos.txt";
    fs::path const data = dir / "dados.dsk";
    writeFile(students, "2021001Marta Quintela Arruda           Rua Nova 99"
                        "                     2\n");
    std::string const old_bytes(268, 'x');
    if (c.old_file) writeFile(data, old_bytes);
    RenameProbe file_system(dir.path());
    if (c.rename_error != 0) {
      file_system.failCall(FaultFileSystem::Call::kRename, 1, c.rename_error);
    }
    DataFileLock reading(DataFileLock::Settings{});
    LoadSettings settings;
    settings.echo = false;
    settings.file_system = &file_system;
    settings.new_file_lock = &reading;
    InputFile input;
    ASSERT_TRUE(input.open(students.string().c_str(),
                           InputFile::ByteOrderMark::kSkipped)
                    .ok());
    ConsoleCapture capture;
    bool const loaded = runLoad(input, students.string(), data.string(),
                                capture.console(), nullptr, {}, settings);
    EXPECT_EQ(file_system.renames, 1);
    EXPECT_FALSE(file_system.change_could_lock);
    EXPECT_EQ(loaded, c.rename_error == 0) << capture.err();
    EXPECT_EQ(reading.held(), loaded);
    if (loaded) {
      EXPECT_EQ(fs::file_size(data), 268u);
      EXPECT_FALSE(changeCouldLock(data));
      reading.release();
    } else {
      EXPECT_EQ(readFile(data), old_bytes);
    }
    EXPECT_TRUE(changeCouldLock(data));
  }
}

}  // namespace
}  // namespace acesso
