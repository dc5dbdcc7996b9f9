// SPDX-License-Identifier: MIT
#include "i18n/translate.h"

#include <clocale>

#ifdef ACESSO_HAVE_GETTEXT
#include <libintl.h>

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "port/program_location.h"
#endif

namespace acesso {

#ifdef ACESSO_HAVE_GETTEXT

namespace {

// The catalogs' folder for a program in folder, or "" when neither
// candidate is a folder.
std::string catalogFolder(std::string const& folder) {
  if (folder.empty()) return "";
  std::error_code error;
  for (char const* relative : {"/share/locale", "/../share/locale"}) {
    std::string const candidate = folder + relative;
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return "";
}

}  // namespace

void takeUserLocale() {
  std::setlocale(LC_ALL, "");
  std::string const catalogs = catalogFolder(programFolder());
  if (!catalogs.empty()) bindtextdomain(kTextDomain, catalogs.c_str());
}

char const* tr(char const* msgid) { return dgettext(kTextDomain, msgid); }

char const* trn(char const* singular, char const* plural, std::uint64_t n) {
  // gettext takes an unsigned long, 32 bits on some systems: a count past
  // it takes the form of the largest it can say.
  unsigned long const count =
      n > std::numeric_limits<unsigned long>::max()
          ? std::numeric_limits<unsigned long>::max()
          : static_cast<unsigned long>(n);
  return dngettext(kTextDomain, singular, plural, count);
}

#else  // no gettext: English only, in the user's character set

void takeUserLocale() { std::setlocale(LC_ALL, ""); }

char const* tr(char const* msgid) { return msgid; }

char const* trn(char const* singular, char const* plural, std::uint64_t n) {
  return n == 1 ? singular : plural;
}

#endif

std::string fill(char const* text,
                 std::initializer_list<std::string_view> values) {
  std::string filled;
  std::string_view const rest(text);
  std::size_t next = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%' || i + 1 == rest.size()) {
      filled += rest[i];
      continue;
    }
    std::size_t number = next;
    std::size_t end = i + 1;
    if (rest[end] == '%') {
      filled += '%';
      i = end;
      continue;
    }
    if (rest.size() - end >= 3 && rest[end] >= '1' && rest[end] <= '9' &&
        rest[end + 1] == '$') {
      number = static_cast<std::size_t>(rest[end] - '1');
      end += 2;
    }
    if (rest[end] != 's' || number >= values.size()) {
      filled += rest[i];
      continue;
    }
    if (end == i + 1) ++next;
    filled += values.begin()[number];
    i = end;
  }
  return filled;
}

}  // namespace acesso
