// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <string>

#include "port/program_location.h"

namespace acesso {

std::string programFolder() {
  // Linux names the program's file in /proc/self/exe, its links resolved,
  // however the program was started (a link, a relative name, PATH).
  std::string name(4096, '\0');
  ssize_t const length = readlink("/proc/self/exe", &name[0], name.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= name.size()) {
    return "";
  }
  name.resize(static_cast<std::size_t>(length));
  std::size_t const slash = name.rfind('/');
  if (slash == std::string::npos) return "";
  return name.substr(0, slash);
}

}  // namespace acesso
