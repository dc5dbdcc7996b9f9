// SPDX-License-Identifier: MIT
// Extended attributes on POSIX systems, by name and by descriptor, each
// value read whole: listxattr, getxattr, fgetxattr, fsetxattr and
// fremovexattr on Linux; ENOTSUP elsewhere. Built from attributes_posix.cc;
// POSIX systems only.
#ifndef ACESSO_PORT_ATTRIBUTES_POSIX_H_
#define ACESSO_PORT_ATTRIBUTES_POSIX_H_

#include <string>
#include <vector>

#include "util/status.h"

namespace acesso {

// The names of the extended attributes of the file that path leads to.
Status listAttributes(char const* path, std::vector<std::string>* names);

// The value of the attribute name of the file that path leads to, or of
// the file open on fd (ENODATA where it has none of that name).
Status readAttribute(char const* path, char const* name,
                     std::vector<char>* value);
Status readAttribute(int fd, std::string const& file, char const* name,
                     std::vector<char>* value);

// Sets the attribute name of the file open on fd to value; removes it.
Status writeAttribute(int fd, std::string const& file, char const* name,
                      std::vector<char> const& value);
Status removeAttribute(int fd, std::string const& file, char const* name);

}  // namespace acesso

#endif  // ACESSO_PORT_ATTRIBUTES_POSIX_H_
