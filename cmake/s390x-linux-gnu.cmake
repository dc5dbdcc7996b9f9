# SPDX-License-Identifier: MIT
# Cross build for big-endian 64-bit Linux on s390x (Debian:
# g++-s390x-linux-gnu), the programs linked statically and the tests run
# under qemu-user (Debian: qemu-user-static) by ctest.
#
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(ACESSO_S390X_TRIPLET s390x-linux-gnu)
set(CMAKE_C_COMPILER ${ACESSO_S390X_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ACESSO_S390X_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ACESSO_S390X_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# glibc, libstdc++ and libgcc go into each executable, so the emulator needs
# no s390x system root to load it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest runs the executables with the emulator; so do the tests that start
# the built program (see tests/CMakeLists.txt), since no binfmt_misc entry
# is assumed to run s390x files directly.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static)
endif()
