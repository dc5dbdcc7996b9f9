// SPDX-License-Identifier: MIT
#include "io/replacement_rules.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "i18n/translate.h"

namespace acesso {

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// Looks at a name taken before its two looks' disagreement is believed.
constexpr int kProbeAttempts = 8;

// The access list that the system keeps as an extended attribute; a new
// file may get one from its directory's default list.
constexpr char kAccessList[] = "system.posix_acl_access";

// Walks the chain of symbolic links that starts at path, by the links'
// text, as far as the system itself follows one. At each name, at(name,
// status, described) is given what the name itself is (the link, not what
// it leads to), or the failure to tell it, and says whether to go on; the
// walk also ends at a name that is no link, or whose text cannot be read.
// Returns the last name reached.
template <class At>
std::string walkLinks(FileSystem& file_system, std::string path, At at) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    FileStatus status;
    Status const described = file_system.describe(path.c_str(), false, &status);
    if (!at(path, status, described) || !described.ok() || !status.link) {
      return path;
    }
    std::string text;
    if (!file_system.readLink(path.c_str(), &text).ok() || text.empty()) {
      return path;
    }
    path = text[0] == '/' ? text : directoryOf(path) + text;
  }
  return path;
}

// Follows the links from target->path and sets its kind and path to what
// is at their end, and *end to what that is.
void followLinks(FileSystem& file_system, ReplaceTarget* target,
                 FileStatus* end) {
  target->kind = ReplaceTarget::kInPlace;
  auto const at = [&](std::string const&, FileStatus const& status,
                      Status const& described) {
    if (!described.ok()) {
      // A name that is not there yet is made; any other failure is left to
      // the open in place to report.
      if (described.code() == ENOENT) target->kind = ReplaceTarget::kMissing;
      return false;
    }
    *end = status;
    if (status.kind != FileKind::kRegular) return true;
    target->kind = ReplaceTarget::kRegular;
    return false;
  };
  target->path = walkLinks(file_system, target->path, at);
}

// The owner of the directory dir ("." for "") when it is world-writable and
// sticky, as /tmp is: anyone may put a file there under any name that is
// free. False for any other directory.
bool sharedDirectoryOwner(FileSystem& file_system, std::string const& dir,
                          long long* owner) {
  FileStatus status;
  if (!file_system.describe(dir.empty() ? "." : dir.c_str(), true, &status)
           .ok() ||
      status.kind != FileKind::kDirectory || (status.mode & kModeSticky) == 0 ||
      (status.mode & kModeWorldWritable) == 0) {
    return false;
  }
  *owner = status.owner;
  return true;
}

// Whether a file of file_owner's, in a shared directory of
// directory_owner's, may have been put there by another user for this run
// to write into: it is neither the user's nor the directory's owner's. Root
// is no exception: it is whom such a file would most fool.
bool plantedFile(FileSystem& file_system, long long file_owner,
                 long long directory_owner) {
  return file_owner != file_system.user() && file_owner != directory_owner;
}

constexpr char const* kPlantedFile =
    trNoop("another user's file in a world-writable sticky directory");
constexpr char const* kPlantedLink =
    trNoop("another user's link in a world-writable sticky directory");

// The refusal of name, whose file (sentence: kPlantedFile) or link
// (kPlantedLink) another user may have planted.
Status plantedError(std::string const& name,
                    char const* sentence = kPlantedFile) {
  return Status::Error(EACCES, name, tr(sentence));
}

// Whether a symbolic link on the way from name to the file that it leads to
// lies in a shared directory and is neither the user's nor the directory's
// owner's: another user may have put it there to turn the records, or the
// new file, onto a file of the user's elsewhere. Linux refuses to follow
// such links where fs.protected_symlinks is on; this holds without it.
bool plantedLinkOnTheWay(FileSystem& file_system, std::string const& name) {
  bool planted = false;
  auto const at = [&](std::string const& path, FileStatus const& status,
                      Status const& described) {
    if (!described.ok() || !status.link) return false;
    long long directory_owner;
    planted = sharedDirectoryOwner(file_system, directoryOf(path),
                                   &directory_owner) &&
              plantedFile(file_system, status.owner, directory_owner);
    return !planted;
  };
  walkLinks(file_system, name, at);
  return planted;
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
void narrowGroupEntry(std::vector<char>* list) {
  constexpr unsigned kGroupObject = 0x04;
  constexpr unsigned kOthers = 0x20;
  auto at16 = [list](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>((*list)[at])) |
           static_cast<unsigned>(static_cast<unsigned char>((*list)[at + 1]))
               << 8;
  };
  unsigned others = 0;
  for (std::size_t at = 4; at + 8 <= list->size(); at += 8) {
    if (at16(at) == kOthers) others = at16(at + 2);
  }
  for (std::size_t at = 4; at + 8 <= list->size(); at += 8) {
    if (at16(at) != kGroupObject) continue;
    (*list)[at + 2] = static_cast<char>(others & 0xff);
    (*list)[at + 3] = static_cast<char>(others >> 8);
  }
}

bool hasAccessList(WritableFile& file) {
  std::vector<char> list;
  return file.readAttribute(kAccessList, &list).ok() && !list.empty();
}

// Whether file holds the attribute name with value already (a security
// label that the system gave it).
bool holdsAttribute(WritableFile& file, char const* name,
                    std::vector<char> const& value) {
  std::vector<char> held;
  return file.readAttribute(name, &held).ok() && held == value;
}

// Takes from file each attribute of earlier that names lacks.
Status dropUncarried(WritableFile& file, std::vector<std::string> const& names,
                     std::vector<std::string> const& earlier) {
  for (std::string const& name : earlier) {
    if (name == kAccessList) continue;  // taken away below, where it goes
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    Status const removed = file.removeAttribute(name.c_str());
    if (removed.ok() || removed.code() == ENODATA) continue;
    return Status::Error(
        removed.code(), std::string(),
        fill(tr("cannot take extended attribute %s from the new file"),
             {name}));
  }
  return Status();
}

// Gives file every extended attribute of the file at target.path but those
// that vouch for the old file's bytes (security.ima, security.evm), which
// the system makes anew for the new ones, and takes away an access list
// that file got from its directory where the old file has none. An
// attribute that cannot be given is no failure where file already holds it
// as it is; any other is, since the file would then not be what the old one
// is: an access list or a security label not carried could let more users
// read the records.
Status carryAttributes(FileSystem& file_system, ReplaceTarget const& target,
                       WritableFile& file, bool group_kept,
                       std::vector<std::string>* carried) {
  char const* const path = target.path.c_str();
  std::vector<std::string> names;
  Status const listed = file_system.listAttributes(path, &names);
  if (!listed.ok()) {
    // A file system without them has none to carry.
    if (listed.code() == ENOTSUP || listed.code() == ENOSYS) return Status();
    return Status::Error(listed.code(), target.name,
                         tr("cannot read its extended attributes"));
  }
  // What an earlier carry gave that the old file no longer holds goes.
  Status const dropped = dropUncarried(file, names, *carried);
  if (!dropped.ok())
    return Status::Error(dropped.code(), target.name, dropped.what());
  carried->clear();
  bool has_access_list = false;
  std::vector<char> value;
  for (std::string const& name : names) {
    if (name == "security.ima" || name == "security.evm") continue;
    Status const read = file_system.readAttribute(path, name.c_str(), &value);
    if (read.code() == ENODATA) continue;  // removed meanwhile
    carried->push_back(name);
    if (!read.ok()) {
      return Status::Error(
          read.code(), target.name,
          fill(tr("cannot read extended attribute %s"), {name}));
    }
    if (name == kAccessList) {
      has_access_list = true;
      if (!group_kept) narrowGroupEntry(&value);
    }
    Status const written = file.writeAttribute(name.c_str(), value);
    if (written.ok() || holdsAttribute(file, name.c_str(), value)) continue;
    return Status::Error(
        written.code(), target.name,
        fill(tr("cannot carry extended attribute %s to the new file"), {name}));
  }
  if (has_access_list) return Status();
  Status const removed = file.removeAttribute(kAccessList);
  if (removed.ok() || isNoAttributeError(removed.code())) return Status();
  return Status::Error(
      removed.code(), target.name,
      tr("cannot take the directory's access list from the new file"));
}

// Opens name for writing in a world-writable sticky directory of owner's:
// a file that another user may have put there (plantedFile) is not opened
// for writing at all when it is there beforehand, and is closed unwritten
// when it takes the name meanwhile. A regular file is emptied only once it
// is known to be no such file.
Status openInSharedDirectory(FileSystem& file_system, char const* name,
                             long long owner,
                             std::unique_ptr<WritableFile>* file) {
  FileStatus there;
  if (file_system.describe(name, true, &there).ok() &&
      plantedFile(file_system, there.owner, owner)) {
    return plantedError(name);
  }
  Status status =
      file_system.openToWrite(name, WriteOpen::kUnchangedWithoutWaiting, file);
  if (!status.ok()) return status;
  FileStatus now;
  status = (*file)->describe(&now);
  if (status.ok() && plantedFile(file_system, now.owner, owner)) {
    status = plantedError(name);
  }
  if (status.ok() && now.kind == FileKind::kRegular) {
    status = (*file)->truncate();
  }
  if (!status.ok()) file->reset();
  return status;
}

// Sets *target to what name leads to, and *end to what the links end at;
// false where the name, as an open would find it, is not the file at the
// end of its links (then kInPlace). The links' text is followed only to
// name the file that is there: the links that the system makes up
// (/dev/fd/N, /proc/self/fd/N) may read as "pipe:[N]" or name a file that
// has been removed, and are then written in place.
bool probeTarget(FileSystem& file_system, char const* name,
                 ReplaceTarget* target, FileStatus* end) {
  *target = ReplaceTarget();
  target->name = name;
  target->path = name;
  FileStatus opened;
  Status const there = file_system.describe(name, true, &opened);
  if (!there.ok() && there.code() != ENOENT) {
    target->unprobed = there.code();
    return true;
  }
  if (there.ok() && opened.kind != FileKind::kRegular) return true;
  followLinks(file_system, target, end);
  bool const agrees =
      target->kind == ReplaceTarget::kRegular
          ? there.ok() && end->identity.sameAs(opened.identity)
          : target->kind != ReplaceTarget::kMissing || there.code() == ENOENT;
  if (!agrees) {
    target->kind = ReplaceTarget::kInPlace;
    target->path = name;
  }
  return agrees;
}

}  // namespace

ReplaceTarget findReplaceTarget(FileSystem& file_system, char const* name) {
  ReplaceTarget target;
  // Two looks that disagree are most often a name replaced between them,
  // by another run's rename: they are taken again before the name is
  // written in place, which would empty the file that the other run has
  // just put there.
  for (int attempt = 1;; ++attempt) {
    FileStatus end;
    bool const agrees = probeTarget(file_system, name, &target, &end);
    if (!agrees && attempt < kProbeAttempts) continue;
    if (!agrees || target.unprobed != 0) return target;
    target.directory = directoryOf(target.path);
    target.base = target.path.substr(target.directory.size());
    if (target.base.empty()) target.kind = ReplaceTarget::kInPlace;
    if (target.kind == ReplaceTarget::kRegular) {
      target.mode = end.mode;
      target.owner = end.owner;
      target.group = end.group;
    }
    return target;
  }
}

Status checkNotPlanted(FileSystem& file_system, ReplaceTarget const& target) {
  if (plantedLinkOnTheWay(file_system, target.name)) {
    return plantedError(target.name, kPlantedLink);
  }
  long long directory_owner;
  if (target.kind == ReplaceTarget::kRegular &&
      sharedDirectoryOwner(file_system, target.directory, &directory_owner) &&
      plantedFile(file_system, target.owner, directory_owner)) {
    return plantedError(target.name);
  }
  return Status();
}

Status checkWritable(FileSystem& file_system, ReplaceTarget const& target) {
  // Only a refusal refuses: any other failure, or a system that cannot
  // tell, is left to the creation and the rename.
  int const error = file_system.checkWritable(target.path.c_str()).code();
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY
             ? Status::Error(error, target.name)
             : Status();
}

Status checkDirectoryTakesRenames(FileSystem& file_system,
                                  ReplaceTarget const& target) {
  FileStatus directory;
  if (!file_system
           .describe(target.directory.empty() ? "." : target.directory.c_str(),
                     true, &directory)
           .ok()) {
    return Status();  // the directory's own open tells why
  }
  if (directory.append_only && !directory.immutable) {
    return Status::Error(EPERM, target.name,
                         tr("its directory is append-only: a new file made "
                            "there could neither take the name nor be removed "
                            "again"));
  }
  FileStatus file;
  if (target.kind == ReplaceTarget::kRegular &&
      file_system.describe(target.path.c_str(), true, &file).ok() &&
      file.append_only) {
    return Status::Error(EPERM, target.name,
                         tr("it is append-only: no new file can be renamed "
                            "over it"));
  }
  return Status();
}

bool directoryImmutable(FileSystem& file_system, ReplaceTarget const& target) {
  FileStatus directory;
  return file_system
             .describe(
                 target.directory.empty() ? "." : target.directory.c_str(),
                 true, &directory)
             .ok() &&
         directory.immutable;
}

Status checkNotMountPoint(FileSystem& file_system,
                          ReplaceTarget const& target) {
  FileStatus file;
  FileStatus directory;
  if (!file_system.describe(target.path.c_str(), true, &file).ok() ||
      !file_system
           .describe(target.directory.empty() ? "." : target.directory.c_str(),
                     true, &directory)
           .ok() ||
      !file.mount_known || !directory.mount_known ||
      file.mount == directory.mount) {
    return Status();
  }
  return Status::Error(EBUSY, target.name,
                       tr("it is a mount point, and no new file can be "
                          "renamed over it; give --data another name, or "
                          "mount a directory and keep the file in it"));
}

bool renameRefused(FileSystem& file_system, ReplaceTarget const& target) {
  FileStatus directory;
  if (!file_system
           .describe(target.directory.empty() ? "." : target.directory.c_str(),
                     true, &directory)
           .ok() ||
      (directory.mode & kModeSticky) == 0) {
    return false;
  }
  long long const user = file_system.user();
  return user != 0 && user != target.owner && user != directory.owner;
}

unsigned newFileMode(ReplaceTarget const& target) {
  return target.kind == ReplaceTarget::kRegular ? 0600 : 0666;
}

Status carryOldFile(FileSystem& file_system, ReplaceTarget const& target,
                    WritableFile& file, std::vector<std::string>* carried) {
  // Root gives both; another user the group, where he belongs to it. A file
  // system without owners keeps what it gives.
  if (!file.changeOwner(target.owner, target.group).ok()) {
    (void)file.changeOwner(-1, target.group);
  }
  // A group that cannot be given leaves the file in the user's own, whose
  // members may not have been the old group's: they get what others had.
  FileStatus given;
  bool const group_kept =
      file.describe(&given).ok() && given.group == target.group;
  // The attributes come after the owner, whose change may clear some of
  // them, and before the bits: with an access list, the group bits that the
  // old file shows are the list's mask, which changeMode then sets as the
  // new list's mask, not as the owning group's right. Until then the file
  // is its owner's alone.
  Status const attributes =
      carryAttributes(file_system, target, file, group_kept, carried);
  if (!attributes.ok()) return attributes;
  unsigned bits = target.mode & 0777u;
  // With an access list the group bits are its mask, which limits the named
  // users too; the group's own entry is narrowed instead.
  if (!group_kept && !hasAccessList(file)) {
    bits = (bits & 0707u) | ((bits & 07u) << 3);
  }
  // A file system without bits keeps what it gives.
  (void)file.changeMode(bits);
  return Status();
}

void refreshTarget(FileSystem& file_system, ReplaceTarget* target) {
  FileStatus now;
  if (!file_system.describe(target->path.c_str(), true, &now).ok() ||
      now.kind != FileKind::kRegular) {
    return;
  }
  target->mode = now.mode;
  target->owner = now.owner;
  target->group = now.group;
}

bool isNoCreateError(Status const& status) {
  int const error = status.code();
  return error == EACCES || error == EPERM || error == EROFS;
}

Status openInPlace(FileSystem& file_system, char const* name,
                   std::unique_ptr<WritableFile>* file) {
  file->reset();
  // The directory that holds the file that name leads to, every link
  // followed; that of name itself where it leads to nothing yet.
  std::string const resolved = file_system.resolvedName(name);
  long long owner;
  if (sharedDirectoryOwner(file_system,
                           directoryOf(resolved.empty() ? name : resolved),
                           &owner)) {
    return openInSharedDirectory(file_system, name, owner, file);
  }
  return file_system.openToWrite(name, WriteOpen::kEmptied, file);
}

}  // namespace acesso
