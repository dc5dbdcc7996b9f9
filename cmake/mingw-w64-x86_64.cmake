# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64),
# the programs linked statically and the tests run under Wine by ctest.
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GCC 12 has std::thread and std::mutex only in that
# model, and both the program (which writes its output files on threads of
# their own) and GoogleTest use them.
set(ACESSO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ACESSO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ACESSO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ACESSO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ACESSO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into each executable, so it needs only
# the system's own DLLs (msvcrt, kernel32), here and under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest runs the executables with Wine, headless and quiet, in a prefix of
# the build tree's own; it never touches ~/.wine. The first run creates it.
#
# Wine runs with the address space's layout left unrandomised (setarch -R),
# where the system allows that, for itself and every process it starts.
# Debian's wine64 has no preloader to reserve the addresses that Wine needs
# before anything else is mapped, and its loader sits at 0x7d000000, so the
# randomised start of its heap, anywhere in the gigabyte above it, now and
# then covers 0x7ffe0000, where every Windows process maps its shared user
# data: that process then ends at once, with status 1 and, under
# WINEDEBUG=-all, no word ("failed to map the shared user data: c0000018").
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(ACESSO_WINE_LAYOUT)
  execute_process(COMMAND setarch ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
                  RESULT_VARIABLE ACESSO_SETARCH_STATUS OUTPUT_QUIET ERROR_QUIET)
  if(ACESSO_SETARCH_STATUS EQUAL 0)
    set(ACESSO_WINE_LAYOUT setarch ${CMAKE_HOST_SYSTEM_PROCESSOR} -R)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= ${ACESSO_WINE_LAYOUT} wine)
endif()
