# SPDX-License-Identifier: MIT
# Hardening on by default (ACESSO_HARDEN): every target of a build for an ELF
# system gets the flags that Debian's dpkg-buildflags gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all, each where the compiler and the
# linker take it:
#   -Wformat -Werror=format-security   format strings that cannot be abused
#   -fstack-protector-strong           a canary in frames with arrays
#   -D_FORTIFY_SOURCE=2                checked string and memory calls, in
#                                      the optimized build types only (it
#                                      needs optimization), and not under a
#                                      sanitizer, whose own checks see the
#                                      plain calls
#   PIE                                where the compiler does not make it
#                                      already, and the link is not static
#   -Wl,-z,relro -Wl,-z,now            relocations resolved at start-up and
#                                      then made read-only
# A packager's own flags (CMAKE_CXX_FLAGS naming _FORTIFY_SOURCE) keep their
# fortify level. A Windows build takes none of these: its linker marks the
# programs for ASLR and DEP by default.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

option(ACESSO_HARDEN
       "Build with Debian's hardening flags (fortify, stack protector, PIE, relro, bindnow)"
       ON)
if(NOT ACESSO_HARDEN OR WIN32)
  return()
endif()

set(ACESSO_HARDENING)

# -Wformat-security means nothing without -Wformat.
set(CMAKE_REQUIRED_FLAGS -Wformat)
check_cxx_compiler_flag(-Werror=format-security ACESSO_HAS_FORMAT_SECURITY)
unset(CMAKE_REQUIRED_FLAGS)
if(ACESSO_HAS_FORMAT_SECURITY)
  add_compile_options(-Wformat -Werror=format-security)
  list(APPEND ACESSO_HARDENING format)
endif()

check_cxx_compiler_flag(-fstack-protector-strong ACESSO_HAS_STACK_PROTECTOR)
if(ACESSO_HAS_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
  list(APPEND ACESSO_HARDENING stack-protector-strong)
endif()

if(NOT ACESSO_SANITIZE AND NOT ACESSO_TSAN AND NOT ACESSO_FUZZ
   AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  # -U first: some compilers define _FORTIFY_SOURCE themselves, and a
  # redefinition would be a warning, and so an error.
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -Werror")
  check_cxx_source_compiles("
    #include <cstring>
    int main(int argc, char**) {
      char a[8] = {};
      char b[8];
      std::memcpy(b, a, static_cast<unsigned>(argc) % sizeof b);
      return b[0];
    }" ACESSO_HAS_FORTIFY)
  unset(CMAKE_REQUIRED_FLAGS)
  if(ACESSO_HAS_FORTIFY)
    set(optimized $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options($<${optimized}:-U_FORTIFY_SOURCE>
                        $<${optimized}:-D_FORTIFY_SOURCE=2>)
    list(APPEND ACESSO_HARDENING "fortify (optimized builds)")
  endif()
endif()

check_cxx_source_compiles("
  #ifndef __PIE__
  #error not PIE
  #endif
  int main() { return 0; }" ACESSO_PIE_BY_DEFAULT)
if(ACESSO_PIE_BY_DEFAULT)
  list(APPEND ACESSO_HARDENING "pie (the compiler's default)")
elseif(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static( |$)")
  check_cxx_compiler_flag(-fPIE ACESSO_HAS_FPIE)
  check_linker_flag(CXX -pie ACESSO_HAS_PIE)
  if(ACESSO_HAS_FPIE AND ACESSO_HAS_PIE)
    add_compile_options(-fPIE)
    add_link_options(-pie)
    list(APPEND ACESSO_HARDENING pie)
  endif()
endif()

check_linker_flag(CXX LINKER:-z,relro ACESSO_HAS_RELRO)
check_linker_flag(CXX LINKER:-z,now ACESSO_HAS_BINDNOW)
if(ACESSO_HAS_RELRO AND ACESSO_HAS_BINDNOW)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  list(APPEND ACESSO_HARDENING relro bindnow)
endif()

list(JOIN ACESSO_HARDENING ", " ACESSO_HARDENING)
message(STATUS "Hardening: ${ACESSO_HARDENING}")
