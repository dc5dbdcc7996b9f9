// SPDX-License-Identifier: MIT
// What the Windows files of the seam share: a name as the wide path that
// the system's calls take at any length, and a failure's errno value from
// Win32's error codes, a full disk among them. Windows only.
#ifndef ACESSO_PORT_WINDOWS_FILES_H_
#define ACESSO_PORT_WINDOWS_FILES_H_

#include <string>

namespace acesso {

// Paths from this many characters on take the long form: a directory's
// path ends 12 characters short of MAX_PATH (260) in the short form.
constexpr std::size_t kLongPathFrom = 248;

// name (in the system's code page) as a wide path for the W calls: as it
// is while it is short, and made absolute with the "\\?\" prefix ("\\?\UNC\"
// for a share) once it is long, so that no call fails for its length. A
// relative long name is resolved against the current directory first; a
// name that is a device ("\\.\NUL") stays as it is. "" for a name that the
// code page cannot convert.
std::wstring widePath(char const* name);

// The errno value closest to the Win32 error code (GetLastError()): ENOSPC
// for a full disk, EACCES for a refusal or a file in use, EIO for the rest.
int errnoOfWin32(unsigned long code);

// The errno value of the C runtime's call that has just failed: ENOSPC
// where the system said the disk is full, which the runtime leaves as
// EINVAL, else errno (EIO where it set none).
int runtimeError();

}  // namespace acesso

#endif  // ACESSO_PORT_WINDOWS_FILES_H_
