// SPDX-License-Identifier: MIT
#include "i18n/translate.h"

namespace acesso {

// Until a catalog is bound, every text is its own translation.
char const* tr(char const* msgid) { return msgid; }

char const* trn(char const* singular, char const* plural, unsigned long n) {
  return n == 1 ? singular : plural;
}

}  // namespace acesso
