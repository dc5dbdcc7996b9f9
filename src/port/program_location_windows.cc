// SPDX-License-Identifier: MIT
#include "port/windows_prologue.h"

#include <string>

#include "port/program_location.h"

namespace acesso {

// Asks Windows for the executable's wide-character path, cuts it at the last separator and
// converts the rest to UTF-8, giving "" when a step before the final conversion fails.
std::string programFolder() {
  std::wstring name(32768, L'\0');
  DWORD const length = GetModuleFileNameW(
      nullptr, &name[0], static_cast<DWORD>(name.size()));
  // A name cut to fit returns the full buffer size, 32768, so equality counts as failure.
  if (length == 0 || length >= name.size()) return "";
  name.resize(length);
  std::size_t const separator = name.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return "";
  name.resize(separator);
  // Given an explicit length, the count includes no terminating null.
  int const size =
      WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                          nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string folder(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                      &folder[0], size, nullptr, nullptr);
  return folder;
}

}  // namespace acesso
