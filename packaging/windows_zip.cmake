# SPDX-License-Identifier: MIT
# The Windows zip: in the MinGW-w64 build, `cpack -G ZIP` in the build
# directory makes acesso-direto-<version>-win64.zip, whose one folder
# acesso-direto-<version>-win64\ holds
#   acesso-direto.exe, acesso-inspect.exe,  linked statically: they need no
#   acesso-edit.exe                         DLL but Windows' own
#   README.txt                              README-Windows.txt, for cmd.exe
#   LICENSE.txt                             the licence
#   sample\TORVA32.txt, sample\TORVA33.TXT  the sample files
# The text files get CR LF line ends, as Windows' editors expect; the sample
# files stay as they are, since the program reads both line ends alike.
# Its files are the component "zip", which nothing else installs.

set(ACESSO_ZIP_DIR ${CMAKE_BINARY_DIR}/zip)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt
               ${ACESSO_ZIP_DIR}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${ACESSO_ZIP_DIR}/LICENSE.txt
               @ONLY NEWLINE_STYLE WIN32)

install(TARGETS acesso-direto acesso-inspect acesso-edit RUNTIME DESTINATION .
        COMPONENT zip EXCLUDE_FROM_ALL)
install(FILES ${ACESSO_ZIP_DIR}/README.txt ${ACESSO_ZIP_DIR}/LICENSE.txt
        DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/sample/TORVA32.txt
              ${PROJECT_SOURCE_DIR}/sample/TORVA33.TXT
        DESTINATION sample COMPONENT zip EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME acesso-direto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The acesso-direto authors")
set(CPACK_PACKAGE_FILE_NAME acesso-direto-${PROJECT_VERSION}-win64)
set(CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_BINARY_DIR} acesso-direto zip /)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
