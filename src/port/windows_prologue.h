// SPDX-License-Identifier: MIT
// The one way the Windows files include <windows.h>: its lean part, and no
// min and max macros to clash with the standard library's.
#ifndef ACESSO_PORT_WINDOWS_PROLOGUE_H_
#define ACESSO_PORT_WINDOWS_PROLOGUE_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // ACESSO_PORT_WINDOWS_PROLOGUE_H_
