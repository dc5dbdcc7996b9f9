// The one way the sources include <windows.h>: without the rarely used
// parts, and without the min and max macros.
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
