// SPDX-License-Identifier: MIT
// The text that --version prints, the same for both programs but for the
// name: the version line, then the copyright and the licence, as GNU
// programs give them.
#ifndef ACESSO_APP_VERSION_H_
#define ACESSO_APP_VERSION_H_

#include <string>

#include "i18n/translate.h"

namespace acesso {

// "<program> X.Y.Z", the copyright line and the licence line, each ending
// in a line end.
inline std::string versionLines(char const* program) {
  return std::string(program) + " " + ACESSO_VERSION +
         "\n"
         "Copyright (c) 2026 The acesso-direto authors\n" +
         tr("License MIT <https://opensource.org/licenses/MIT>.") + "\n";
}

}  // namespace acesso

#endif  // ACESSO_APP_VERSION_H_
